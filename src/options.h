// The command line: options before the pack, as Unix extractors take them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum RunMode { mode_extract, mode_list, mode_test, mode_make };

struct Options {
    RunMode mode;
    bool into_folder;  // -d: DEST is a folder beside the pack, named after it
    char answer;       // 's' for -o, 'n' for -n, 0 to ask
    size_t pack_arg;   // where the pack's name is among the arguments
};

extern Options options;

// Reads the options and shows the banner (not before the version alone);
// --help, --version, a usage error and no pack at all end the program
// here.
void read_options(const std::vector<std::string>& args, const char* banner);

// The folder -d extracts into: the pack's path without its extension, or
// with ".d" after it when it has none, so never the pack's own name.
std::string folder_of(const std::string& pack_path);
