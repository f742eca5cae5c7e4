#include "pack/names.h"

#include <cstdint>
#include <cstring>

#include "console/cp437.h"
#include "platform/platform.h"
#include "platform/utf8.h"

std::string stored_name_text(const EntryHeader& h) {
    const char* p = reinterpret_cast<const char*>(h.stored_name);
    return std::string(p, strnlen(p, stored_name_len));
}

std::string base_name(const std::string& stored) {
    size_t cut = stored.find_last_of(plat_name_separators());
    return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

std::string file_name_of(const std::string& base) {
    if (plat_text_cp437)
        return base;
    std::string name;
    for (unsigned char b : base) {
        if (b >= 0x20 && b < 0x7F) {
            name += static_cast<char>(b);
        } else {
            char u[utf8_max];
            name.append(u, utf8_put(cp437_to_unicode[b], u));
        }
    }
    return name;
}

// The Unicode character at s[i] and its length; 0 where none starts there,
// a surrogate's bytes included: no code page 437 byte stands for one.
static size_t unicode_at(const std::string& s, size_t i, uint32_t* c) {
    size_t len = utf8_get(s.data() + i, s.size() - i, c);
    return len != 0 && !utf8_surrogate(*c) ? len : 0;
}

std::string display_path(const std::string& utf8) {
    if (plat_text_cp437)
        return utf8;
    std::string shown;
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t c = 0;
        size_t len = unicode_at(utf8, i, &c);
        if (len == 0) {
            shown += '?';  // this byte alone; the next may start a character
            i++;
            continue;
        }
        i += len;
        int b = cp437_from_unicode(c);
        shown += b < 0 ? '?' : static_cast<char>(b);
    }
    return shown;
}

bool name_can_be_made(const std::string& dir, const std::string& name) {
    return plat_name_usable(name) && plat_name_fits(dir, name);
}

// Where names are code page 437 text, the name made is the name shown.
std::string file_name_here(const std::string& stored, std::string* shown) {
    std::string base = base_name(stored);
    if (plat_text_cp437) {
        *shown = plat_file_name(base);
        return *shown;
    }
    std::string own = file_name_of(base);
    std::string name = plat_file_name(own);
    *shown = name == own ? base : display_path(name);
    return name;
}

// A name shown is a stored name's base or the name made of one: at most
// stored_name_len bytes, and one more where a device's name is mended.
void quote_listed(std::string* name) {
    char quoted[2 * (stored_name_len + 1) + 2];
    size_t n = 0;
    quoted[n++] = '"';
    bool quote = name->empty();
    for (size_t i = 0; i < name->size() && n + 3 <= sizeof quoted; i++) {
        char c = (*name)[i];
        quote = quote || c == ' ' || c == '\xFF' || c == '"';
        if (c == '"')
            quoted[n++] = c;
        quoted[n++] = c;
    }
    quoted[n++] = '"';
    if (quote)
        name->assign(quoted, n);
}

bool text_to_cp437(const std::string& utf8, std::string* cp437) {
    cp437->clear();
    if (plat_text_cp437) {
        *cp437 = utf8;
        return true;
    }
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t c = 0;
        size_t len = unicode_at(utf8, i, &c);
        int b = len == 0 ? -1 : cp437_from_unicode(c);
        if (b < 0)
            return false;
        *cp437 += static_cast<char>(b);
        i += len;
    }
    return true;
}
