// Between UTF-8 and UTF-16, by hand: the system's conversions drop lone
// surrogates, and so would lose names Windows allows.
#include "platform/windows/shared.h"

#include <cstdint>

static void put_utf8(uint32_t c, std::string& s) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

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
        put_utf8(c, s);
    }
    return s;
}

// The character at the start of s, and how many of its n bytes it takes:
// U+FFFD and one byte for a byte that begins no character.
static size_t utf8_char(const char* s, size_t n, uint32_t* ch) {
    unsigned char b = static_cast<unsigned char>(s[0]);
    size_t len = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
               : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    uint32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    bool ok = len > 0 && n >= len;
    for (size_t k = 1; ok && k < len; k++) {
        unsigned char t = static_cast<unsigned char>(s[k]);
        ok = (t & 0xC0) == 0x80;
        c = c << 6 | (t & 0x3F);
    }
    if (ok && ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))))
        ok = false;
    *ch = ok ? c : 0xFFFD;
    return ok ? len : 1;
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
        i += utf8_char(s + i, n - i, &c);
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
        i += utf8_char(s + i, n - i, &c);
        *made += put_wide(c, to + *made);
    }
    return i;
}
