// The name rules of any system a file may land on (portable_names.cpp).
#pragma once

#include <string>

// A base name with what Windows refuses or would take for something else
// mended: the name plat_file_name gives where these rules are the system's.
std::string portable_file_name(const std::string& name);

// Whether a name is no longer than Windows takes: 255 UTF-16 units. A
// character of four UTF-8 bytes is two units; every other one, and each
// byte that starts none, is one.
inline bool portable_name_fits(const std::string& utf8) {
    size_t units = 0;
    for (unsigned char b : utf8) {
        if ((b & 0xC0) != 0x80)
            units++;
        if (b >= 0xF0)
            units++;
    }
    return units <= 255;
}
