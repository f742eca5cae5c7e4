// The name rules of any system a file may land on (portable_names.cpp).
#pragma once

#include <string>

// A base name with what Windows refuses or would take for something else
// mended: the name plat_file_name gives where these rules are the system's.
std::string portable_file_name(const std::string& name);

// Whether a name is no longer than Windows takes: 255 UTF-16 units.
bool portable_name_fits(const std::string& utf8);
