// The options of -c and the run that makes a pack (make_options.cpp;
// where the build makes no packs, make_options_none.cpp, which knows none
// of them and says so).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "finish.h"

// Their lines of the help text: -c's usage, after the usage line, and its
// options, after the other options.
extern const char make_usage[];
extern const char make_help[];

// Whether the option takes the next argument as its value.
bool make_option_takes_value(const std::string& a);

// Reads the option at args[*i], and its value after it, which is there;
// false when it is none of -c's.
bool read_make_option(const std::vector<std::string>& args, size_t* i);

// Makes the pack named by args[at] of the files after it, a pack there
// replaced only with replace; the exit status.
Status run_make(const std::vector<std::string>& args, size_t at, bool replace);
