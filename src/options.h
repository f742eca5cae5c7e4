// The command line: options before the pack, as Unix extractors take them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pack/extract.h"

enum RunMode { mode_extract, mode_list, mode_test, mode_print, mode_make };

struct Options {
    RunMode mode;
    bool into_folder;  // -d: DEST is a folder beside the pack, named after it
    bool here;         // --here: DEST is the folder that holds the pack
    Answer answer;     // -o, -n, or neither
    bool json;         // --json, with -l or -t: standard output holds JSON alone
    bool exact;        // --exact, with -l --json: what remakes the pack too
    bool many;         // every operand is a pack (-l, -t, -d, -p, --here, --json)
    size_t pack_arg;   // where the (first) pack's name is among the arguments
    std::vector<std::string> include;  // -i, -x: the entries chosen
    std::vector<std::string> exclude;
};

extern Options options;

// Reads the options and shows the banner (not before the version alone);
// --help, --version, a usage error and no pack at all end the program
// here.
void read_options(const std::vector<std::string>& args, const char* banner);

// The folder -d extracts into: beside the pack, named as the pack without
// its extension, mended as stored names are, or the pack's name with ".d"
// after it where that would leave no name of its own (no extension, a stem
// of dots and blanks), so never the pack itself, its folder or the parent.
std::string folder_of(const std::string& pack_path);

// The folder --here extracts into: the pack's path up to its own name,
// empty for a pack in the current directory.
std::string folder_holding(const std::string& pack_path);

// A pack that is no file (a pipe, a device) has no folder beside it for
// -d or --here: a usage error.
[[noreturn]] void no_folder_beside(const std::string& pack_path);
