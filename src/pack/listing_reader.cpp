// A reader of just the JSON a listing is: one object, read byte by byte
// from a small buffer, its values taken by the keys that remaking a pack
// needs and every other value passed over, checked all the same. Nesting
// is bounded, so is every text kept; the first fault ends the reading.
#include "pack/listing_reader.h"

#include <cstring>

#include "platform/platform.h"

namespace {

uint8_t buf[4096];
size_t buf_start;
size_t buf_end;
uint64_t buf_at;  // where in the listing buf[buf_start] stands
bool read_failed;

const char* fault;  // what is wrong, once something is
uint64_t fault_at;

constexpr int deepest = 16;
constexpr size_t longest_text = 4096;  // a name, or a text passed over in pieces

// The next byte, or -1 at the end (or on a failed read).
int peek() {
    if (buf_start == buf_end) {
        if (read_failed)
            return -1;
        long got = plat_pack_read(buf, sizeof buf);
        if (got <= 0) {
            read_failed = got < 0;
            return -1;
        }
        buf_start = 0;
        buf_end = static_cast<size_t>(got);
    }
    return buf[buf_start];
}

int take() {
    int c = peek();
    if (c >= 0) {
        buf_start++;
        buf_at++;
    }
    return c;
}

bool bad(const char* why) {
    if (fault == nullptr) {
        fault = why;
        fault_at = buf_at;
    }
    return false;
}

void skip_blanks() {
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek())
        take();
}

bool expect(char want) {
    skip_blanks();
    if (take() != want)
        return bad(want == ':'   ? "a ':' missing after a key"
                   : want == '{' ? "an object expected"
                                 : "a ',' or the end of the object or array missing");
    return true;
}

int hex_digit(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void put_utf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | cp >> 6);
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | cp >> 12);
        *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | cp >> 18);
        *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool four_hex(uint32_t* v) {
    *v = 0;
    for (int i = 0; i < 4; i++) {
        int d = hex_digit(take());
        if (d < 0)
            return bad("a \\u escape without four hex digits");
        *v = *v << 4 | static_cast<uint32_t>(d);
    }
    return true;
}

// A string, its opening quote already taken, into *out (UTF-8) when out is
// given, else passed over. Kept strings hold at most longest_text bytes and
// no NUL; raw bytes are taken as they come, the listing being UTF-8 text.
bool string_rest(std::string* out) {
    for (;;) {
        int c = take();
        if (c < 0)
            return bad("the listing ends inside a text");
        if (c == '"')
            return true;
        if (c < 0x20)
            return bad("a control character inside a text");
        if (out != nullptr && out->size() >= longest_text)
            return bad("a text too long for a name");
        if (c != '\\') {
            if (out != nullptr)
                *out += static_cast<char>(c);
            continue;
        }
        c = take();
        uint32_t cp = 0;
        switch (c) {
        case '"': case '\\': case '/': cp = static_cast<uint32_t>(c); break;
        case 'b': cp = 8; break;
        case 'f': cp = 12; break;
        case 'n': cp = 10; break;
        case 'r': cp = 13; break;
        case 't': cp = 9; break;
        case 'u':
            if (!four_hex(&cp))
                return false;
            if (cp >= 0xD800 && cp < 0xDC00) {
                uint32_t low = 0;
                if (take() != '\\' || take() != 'u' || !four_hex(&low) || low < 0xDC00 ||
                    low >= 0xE000)
                    return bad("a \\u escape of half a character");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp < 0xE000) {
                return bad("a \\u escape of half a character");
            }
            break;
        default:
            return bad("an escape JSON has not");
        }
        if (out != nullptr) {
            if (cp == 0)
                return bad("a NUL inside a name");
            put_utf8(out, cp);
        }
    }
}

// A string of hex digits, its opening quote taken, decoded into at most
// room bytes at to; *n the bytes it held.
bool hex_rest(uint8_t* to, size_t room, size_t* n) {
    *n = 0;
    for (;;) {
        int c = take();
        if (c == '"')
            return true;
        int hi = hex_digit(c);
        int lo = hex_digit(take());
        if (hi < 0 || lo < 0)
            return bad("a text of hex digits expected, two to a byte");
        if (*n == room)
            return bad("more bytes than the field holds");
        to[(*n)++] = static_cast<uint8_t>(hi << 4 | lo);
    }
}

bool hex_value(uint8_t* to, size_t room, size_t* n) {
    skip_blanks();
    if (take() != '"')
        return bad("a text of hex digits expected");
    return hex_rest(to, room, n);
}

bool hex_text(std::string* to, size_t room) {
    to->assign(room, '\0');
    size_t n = 0;
    if (!hex_value(reinterpret_cast<uint8_t*>(&(*to)[0]), room, &n))
        return false;
    to->resize(n);
    return true;
}

bool literal(const char* word) {
    for (const char* p = word; *p != '\0'; p++)
        if (take() != *p)
            return bad("a value JSON has not");
    return true;
}

bool number_rest() {
    int c = peek();
    if (c == '-') {
        take();
        c = peek();
    }
    if (c < '0' || c > '9')
        return bad("a value JSON has not");
    while (c >= '0' && c <= '9') {
        take();
        c = peek();
    }
    if (c == '.' || c == 'e' || c == 'E')
        return bad("a number with a fraction or an exponent, which no listing holds");
    return true;
}

// A count: digits alone, at most 32 bits of them.
bool count_value(uint32_t* v) {
    skip_blanks();
    uint64_t n = 0;
    int c = peek();
    if (c < '0' || c > '9')
        return bad("a count expected");
    while (c >= '0' && c <= '9') {
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > 0xFFFFFFFFu)
            return bad("a count larger than 32 bits");
        take();
        c = peek();
    }
    *v = static_cast<uint32_t>(n);
    return true;
}

bool skip_value(int depth);

// The members of an object or the items of an array, its opening bracket
// already taken, each passed over.
bool skip_members(bool object, int depth) {
    skip_blanks();
    if (peek() == (object ? '}' : ']')) {
        take();
        return true;
    }
    for (;;) {
        if (object) {
            skip_blanks();
            if (take() != '"')
                return bad("a key expected");
            if (!string_rest(nullptr) || !expect(':'))
                return false;
        }
        if (!skip_value(depth + 1))
            return false;
        skip_blanks();
        int c = take();
        if (c == (object ? '}' : ']'))
            return true;
        if (c != ',')
            return bad("a ',' or the end of the object or array missing");
    }
}

bool skip_value(int depth) {
    if (depth > deepest)
        return bad("nested too deep");
    skip_blanks();
    int c = peek();
    if (c == '"') {
        take();
        return string_rest(nullptr);
    }
    if (c == '{' || c == '[') {
        take();
        return skip_members(c == '{', depth);
    }
    if (c == 't')
        return literal("true");
    if (c == 'f')
        return literal("false");
    if (c == 'n')
        return literal("null");
    return number_rest();
}

// Reads "key": of an object, or its end: true with *key set, or true with
// *ended. Keys longer than the room are named by their first bytes alone,
// none of the known ones.
bool next_key(bool first, char* key, size_t room, bool* ended) {
    skip_blanks();
    int c = take();
    *ended = false;
    if (c == '}') {
        *ended = true;
        return true;
    }
    if (!first) {
        if (c != ',')
            return bad("a ',' or the end of the object missing");
        skip_blanks();
        c = take();
    }
    if (c != '"')
        return bad("a key expected");
    std::string k;
    if (!string_rest(&k))
        return false;
    size_t n = k.size() < room - 1 ? k.size() : room - 1;
    memcpy(key, k.data(), n);
    key[n] = '\0';
    if (k.size() >= room)
        key[0] = '\0';
    return expect(':');
}

// Each known key of an object once.
bool once(unsigned* seen, unsigned bit) {
    if (*seen & bit)
        return bad("a key given twice");
    *seen |= bit;
    return true;
}

bool entry_exact(ListedEntry* e) {
    if (!expect('{'))
        return false;
    unsigned seen = 0;
    char key[16];
    for (bool first = true, ended = false;; first = false) {
        if (!next_key(first, key, sizeof key, &ended))
            return false;
        if (ended)
            break;
        if (strcmp(key, "header") == 0) {
            size_t n = 0;
            if (!once(&seen, 1) || !hex_value(e->header, sizeof e->header, &n))
                return false;
            if (n != entry_header_size)
                return bad("an entry's header of other than 144 bytes");
        } else if (strcmp(key, "data") == 0) {
            if (!once(&seen, 2))
                return false;
            skip_blanks();
            if (take() != '"')
                return bad("a text of hex digits expected");
            e->has_data = true;
            e->data_at = buf_at;
            uint64_t digits = 0;
            for (int c = take(); c != '"'; c = take()) {
                if (hex_digit(c) < 0)
                    return bad("a text of hex digits expected, two to a byte");
                digits++;
            }
            if (digits % 2 != 0)
                return bad("a text of hex digits expected, two to a byte");
            e->data_size = digits / 2;
            if (e->data_size > 0xFFFFFFFFu)
                return bad("more data than an entry holds");
        } else if (strcmp(key, "sha256") == 0) {
            size_t n = 0;
            if (!once(&seen, 8) || !hex_value(e->sha256, sizeof e->sha256, &n))
                return false;
            if (n != sizeof e->sha256)
                return bad("a SHA-256 of other than 32 bytes");
            e->has_sha256 = true;
        } else if (strcmp(key, "held") == 0) {
            if (!once(&seen, 4) || !count_value(&e->held))
                return false;
            e->cut = true;
        } else if (!skip_value(2)) {
            return false;
        }
    }
    if ((seen & 1) == 0)
        return bad("an entry's \"exact\" without its \"header\"");
    return true;
}

bool entry(ListedEntry* e) {
    if (!expect('{'))
        return false;
    unsigned seen = 0;
    char key[16];
    for (bool first = true, ended = false;; first = false) {
        if (!next_key(first, key, sizeof key, &ended))
            return false;
        if (ended)
            break;
        if (strcmp(key, "exact") == 0) {
            if (!once(&seen, 1) || !entry_exact(e))
                return false;
        } else if (strcmp(key, "file") == 0) {
            if (!once(&seen, 2))
                return false;
            skip_blanks();
            int c = peek();
            if (c == 'n') {
                if (!literal("null"))
                    return false;
            } else if (c == '"') {
                take();
                e->has_file = true;
                if (!string_rest(&e->file))
                    return false;
            } else {
                return bad("a \"file\" neither a text nor null");
            }
        } else if (!skip_value(2)) {
            return false;
        }
    }
    if ((seen & 1) == 0)
        return bad("an entry without \"exact\": the listing was made without --exact");
    if ((seen & 2) == 0)
        return bad("an entry without \"file\"");
    return true;
}

bool entries(Listing* l) {
    skip_blanks();
    if (take() != '[')
        return bad("\"entries\" is no array");
    skip_blanks();
    if (peek() == ']') {
        take();
        return true;
    }
    for (;;) {
        l->entries.emplace_back();
        ListedEntry* e = &l->entries.back();
        *e = ListedEntry{};
        if (!entry(e))
            return false;
        skip_blanks();
        int c = take();
        if (c == ']')
            return true;
        if (c != ',')
            return bad("a ',' or the end of the array missing");
    }
}

bool pack_exact(Listing* l) {
    if (!expect('{'))
        return false;
    unsigned seen = 0;
    char key[16];
    for (bool first = true, ended = false;; first = false) {
        if (!next_key(first, key, sizeof key, &ended))
            return false;
        if (ended)
            break;
        if (strcmp(key, "header") == 0) {
            if (!once(&seen, 1) || !hex_value(l->header, sizeof l->header, &l->header_size))
                return false;
        } else if (strcmp(key, "comment") == 0) {
            if (!once(&seen, 2) || !hex_text(&l->comment, comment_limit))
                return false;
        } else if (strcmp(key, "tail") == 0) {
            if (!once(&seen, 4) || !hex_text(&l->tail, entry_header_size - 1))
                return false;
        } else if (!skip_value(1)) {
            return false;
        }
    }
    if (seen != 7)
        return bad("the pack's \"exact\" without its \"header\", \"comment\" or \"tail\"");
    return true;
}

bool pack_object(Listing* l) {
    if (!expect('{'))
        return false;
    unsigned seen = 0;
    char key[16];
    for (bool first = true, ended = false;; first = false) {
        if (!next_key(first, key, sizeof key, &ended))
            return false;
        if (ended)
            break;
        if (strcmp(key, "format") == 0) {
            std::string format;
            skip_blanks();
            if (!once(&seen, 1) || take() != '"' || !string_rest(&format))
                return bad("\"format\" is no text");
            if (format != "tolvex-listing-1")
                return bad("a listing of a format this version can't read");
        } else if (strcmp(key, "exact") == 0) {
            if (!once(&seen, 2) || !pack_exact(l))
                return false;
        } else if (strcmp(key, "entries") == 0) {
            if (!once(&seen, 4) || !entries(l))
                return false;
        } else if (!skip_value(1)) {
            return false;
        }
    }
    if ((seen & 1) == 0)
        return bad("no \"format\": not a listing of Tolvex");
    if ((seen & 2) == 0)
        return bad("no \"exact\": the listing was made without --exact");
    if ((seen & 4) == 0)
        return bad("no \"entries\"");
    return true;
}

void reset() {
    buf_start = 0;
    buf_end = 0;
    buf_at = 0;
    read_failed = false;
    fault = nullptr;
    fault_at = 0;
}

}  // namespace

bool read_listing(const std::string& path, Listing* l, const char** why, uint64_t* at) {
    *l = Listing{};
    reset();
    if (!plat_pack_open(path)) {
        *why = "it can't be opened";
        *at = 0;
        return false;
    }
    bool ok = pack_object(l);
    if (ok) {
        skip_blanks();
        int c = peek();
        if (c == '{')
            ok = bad("more than one pack in the listing; give the line of one");
        else if (c >= 0)
            ok = bad("text after the listing's object");
    }
    if (read_failed)
        ok = bad("it can't be read");
    plat_pack_close();
    *why = fault;
    *at = fault_at;
    return ok;
}

bool listing_reopen(const std::string& path) {
    reset();
    return plat_pack_open(path);
}

bool listing_hex_at(uint64_t at, uint8_t* to, size_t n) {
    if (at < buf_at)
        return false;
    while (buf_at < at) {
        if (peek() < 0)
            return false;
        uint64_t skip = at - buf_at;
        size_t here = buf_end - buf_start;
        size_t step = skip < here ? static_cast<size_t>(skip) : here;
        buf_start += step;
        buf_at += step;
    }
    for (size_t i = 0; i < n; i++) {
        int hi = hex_digit(take());
        int lo = hex_digit(take());
        if (hi < 0 || lo < 0)
            return false;
        to[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

void listing_close() { plat_pack_close(); }
