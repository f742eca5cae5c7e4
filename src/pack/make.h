// Making a pack of files and folders: the reverse of extracting one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "finish.h"

struct MakeSettings {
    std::string comment;       // text from the command line, UTF-8
    std::string comment_file;  // or a file whose bytes are the comment
    bool comment_from_file;
    std::string packer;        // the packer's name, UTF-8
    bool dos_names;            // stored names cut to DOS's 8.3, in capitals
    bool replace;              // an existing pack may be replaced
};

// Makes the pack named by args[at] of the files and folders after it, in
// their order, folders walked in the byte order of their names. Everything a
// pack can't hold is refused before anything is written; the pack becomes
// pack_path only when whole. Returns the exit status: 0 made, 1 refused,
// 5 the writing or a file's reading failed.
Status make_pack(const std::vector<std::string>& args, size_t at, const MakeSettings& settings);
