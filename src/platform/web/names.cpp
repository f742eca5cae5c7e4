// Directory separators of the web edition, whose paths are the page's own:
// the picked folder's name or the zip's, a slash, the file's name. The rules
// for the names themselves are those of any system a file may land on
// (platform/portable_names.cpp).
#include "platform/platform.h"
#include "platform/portable_names.h"

char plat_dir_separator() { return '/'; }

bool plat_is_dir_separator(char c) { return c == '/'; }

// A name found in another case is the same name, shown as stored; the
// page's folders and zips have no other aliases.
std::string plat_name_on_disk(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The name rules are those of any system a file may land on.
std::string plat_file_name(const std::string& utf8) { return portable_file_name(utf8); }

// The files may be saved on any system: a name fits where Windows takes it.
bool plat_name_fits(const std::string&, const std::string& name) {
    return portable_name_fits(name);
}
