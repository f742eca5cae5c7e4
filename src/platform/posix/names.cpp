// File names on a POSIX system: any byte but the slash and NUL may stand in
// a name, so only the names of the directories themselves are refused.
#include "platform/platform.h"

#include <climits>
#include <unistd.h>

char plat_dir_separator() { return '/'; }

bool plat_is_dir_separator(char c) { return c == '/'; }

// Stored names use the backslash; a slash would reach another directory.
const char* plat_name_separators() { return "\\/"; }

std::string plat_file_name(const std::string& utf8) { return utf8; }

// A file is found under its own name alone.
std::string plat_name_on_disk(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool plat_name_usable(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

// The limit is the file system's: 255 bytes on most, fewer on some. It is
// asked once for each directory in turn, the run's destination.
bool plat_name_fits(const std::string& dir, const std::string& name) {
    static std::string asked;
    static long limit = -1;
    std::string at = dir.empty() ? "." : dir;
    if (limit < 0 || at != asked) {
        asked = at;
        limit = pathconf(at.c_str(), _PC_NAME_MAX);
        if (limit <= 0)
            limit = NAME_MAX;
    }
    return name.size() <= static_cast<size_t>(limit);
}
