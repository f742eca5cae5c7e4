// Between UTF-8 and UTF-16, by hand: the system's conversions drop lone
// surrogates, and so would lose names Windows allows.
#include "platform/windows/internal.h"

#include <cstdint>

#include "platform/utf8.h"

std::string win_utf8(const wchar_t* w, size_t n) {
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; i++) {
        uint32_t c = static_cast<uint16_t>(w[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            uint32_t low = static_cast<uint16_t>(w[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i++;
            }
        }
        char u[utf8_max];
        s.append(u, utf8_put(c, u));
    }
    return s;
}

// The character at the start of s, and how many of its n bytes it takes:
// U+FFFD and one byte for a byte that begins no character.
static size_t char_at(const char* s, size_t n, uint32_t* c) {
    size_t len = utf8_get(s, n, c);
    if (len == 0) {
        *c = 0xFFFD;
        return 1;
    }
    return len;
}

// A character as one or two UTF-16 units; their count.
static size_t put_wide(uint32_t c, wchar_t* to) {
    if (c < 0x10000) {
        to[0] = static_cast<wchar_t>(c);
        return 1;
    }
    to[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    to[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    return 2;
}

std::wstring win_wide(const char* s, size_t n) {
    std::wstring w;
    w.reserve(n);
    for (size_t i = 0; i < n;) {
        uint32_t c;
        i += char_at(s + i, n - i, &c);
        wchar_t units[2];
        w.append(units, put_wide(c, units));
    }
    return w;
}

size_t win_wide_into(const char* s, size_t n, wchar_t* to, size_t room, size_t* made) {
    size_t i = 0;
    *made = 0;
    while (i < n && *made + 2 <= room) {
        uint32_t c;
        i += char_at(s + i, n - i, &c);
        *made += put_wide(c, to + *made);
    }
    return i;
}
