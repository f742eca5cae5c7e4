// File names on DOS: code page 437 bytes, 8.3 names, the backslash and the
// drive's colon. The rules that DOS shares with Windows (the characters
// both refuse, trailing dots and blanks, the devices in every directory)
// are those of any system a file may land on (platform/portable_names.cpp);
// DOS's own are in platform/short_names.cpp.
#include "platform/platform.h"
#include "platform/short_names.h"

char plat_dir_separator() { return '\\'; }

bool plat_is_dir_separator(char c) { return c == '\\' || c == '/'; }

// DOS's own rules (platform/short_names.cpp), shared with the making of a
// pack with DOS names.
std::string plat_file_name(const std::string& name) { return short_name(name); }

// DOS keeps a name in capitals, and one that differs only in case is the
// same name: the path's own last part is the name on disk.
std::string plat_name_on_disk(const std::string& path) {
    return path.substr(path.find_last_of("\\/:") + 1);
}

// An 8.3 name fits every DOS file system.
bool plat_name_fits(const std::string&, const std::string&) { return true; }
