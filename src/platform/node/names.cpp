// File names under Node.js: the rules of the system node runs on, known at
// run time. On Linux, macOS and the BSDs any byte but the slash and NUL may
// stand in a name, as in the POSIX build; on Windows the rules are those of
// any system a file may land on (platform/portable_names.cpp), with both
// slashes closing a directory.
#include "platform/node/node.h"
#include "platform/platform.h"
#include "platform/portable_names.h"

#include <emscripten.h>

EM_JS(int, node_platform_is_windows, (), { return nodeWindows ? 1 : 0; });

// portable_separators.cpp's own separators, under another name in this
// build (cmake/node.cmake); its plat_name_usable is every system's.
const char* portable_name_separators();

bool node_on_windows() {
    static const bool windows = node_platform_is_windows() != 0;
    return windows;
}

char plat_dir_separator() { return node_on_windows() ? '\\' : '/'; }

bool plat_is_dir_separator(char c) { return c == '/' || (c == '\\' && node_on_windows()); }

// Stored names use the backslash; a slash would reach another directory,
// and on Windows a colon another drive or a file's stream.
const char* plat_name_separators() { return node_on_windows() ? portable_name_separators() : "\\/"; }

std::string plat_file_name(const std::string& utf8) {
    return node_on_windows() ? portable_file_name(utf8) : utf8;
}

// A file is found under its own name alone; a name that differs only in
// case (macOS, Windows) is the path's own.
std::string plat_name_on_disk(const std::string& path) {
    return path.substr(path.find_last_of(node_on_windows() ? "\\/" : "/") + 1);
}


// Most file systems take names of up to 255 bytes, Windows' of up to 255
// UTF-16 units; node can't ask the one holding the directory.
bool plat_name_fits(const std::string&, const std::string& name) {
    return node_on_windows() ? portable_name_fits(name) : name.size() <= 255;
}
