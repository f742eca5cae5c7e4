// File names under Node.js: the rules of the system node runs on, known at
// run time. On Linux, macOS and the BSDs any byte but the slash and NUL may
// stand in a name, as in the POSIX build; on Windows the rules are those of
// any system a file may land on (platform/portable_names.cpp), with both
// slashes closing a directory.
#include "platform/platform.h"
#include "platform/portable_names.h"

#include <emscripten.h>

EM_JS(int, node_on_windows, (), { return nodeWindows ? 1 : 0; });

// portable_names.cpp's own separators, under another name in this build
// (CMakeLists.txt); its plat_name_usable is every system's.
const char* portable_name_separators();

static bool on_windows() {
    static const bool windows = node_on_windows() != 0;
    return windows;
}

char plat_dir_separator() { return on_windows() ? '\\' : '/'; }

bool plat_is_dir_separator(char c) { return c == '/' || (c == '\\' && on_windows()); }

// Stored names use the backslash; a slash would reach another directory,
// and on Windows a colon another drive or a file's stream.
const char* plat_name_separators() { return on_windows() ? portable_name_separators() : "\\/"; }

std::string plat_file_name(const std::string& utf8) {
    return on_windows() ? portable_file_name(utf8) : utf8;
}

// A file is found under its own name alone; a name that differs only in
// case (macOS, Windows) is the path's own.
std::string plat_name_on_disk(const std::string& path) {
    return path.substr(path.find_last_of(on_windows() ? "\\/" : "/") + 1);
}

