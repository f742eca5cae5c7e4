// What the fuzz targets share: their scratch files, and the one way a
// check fails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The target's name, which opens every report.
extern const char* const fuzz_target_name;

[[noreturn]] void fail(const char* what, const std::string& detail = "");

// Every name in a directory but . and ..
std::vector<std::string> names_in(const std::string& dir);

// A file's bytes; none where it can't be read.
std::string slurp(const std::string& path);

// Writes the bytes as the whole file, or fails.
void put(const std::string& path, const void* data, size_t size);

// The descriptor the next open would get, so a run can be checked for one
// it left open.
int first_free_fd();
