#include "pack/json.h"

#include <cstring>

#include "console/cp437.h"
#include "console/decimal.h"
#include "platform/platform.h"
#include "platform/utf8.h"

// As much as the console holds back: small on DOS.
static uint8_t buf[plat_console_buffer];
static size_t fill;
static bool refused;

// Whether the container at each depth still waits for its first member.
static bool first[16];
static size_t depth;
static bool after_key;

bool json_listing_built() { return true; }

static void flush() {
    if (fill > 0 && !refused && !plat_stdout_data(buf, fill))
        refused = true;
    fill = 0;
}

static void put(const char* s, size_t n) {
    for (; n > 0; s++, n--) {
        if (fill == sizeof buf)
            flush();
        buf[fill++] = static_cast<uint8_t>(*s);
    }
}

static void put(const char* s) { put(s, strlen(s)); }

// Before a value or key: the comma after the one before it.
static void separate() {
    if (after_key) {
        after_key = false;
        return;
    }
    if (depth > 0 && !first[depth - 1])
        put(",", 1);
    if (depth > 0)
        first[depth - 1] = false;
}

static void open(char c) {
    separate();
    put(&c, 1);
    if (depth < sizeof first)
        first[depth] = true;
    depth++;
}

static void close(char c) {
    depth--;
    put(&c, 1);
}

void json_begin_object() { open('{'); }
void json_end_object() { close('}'); }
void json_begin_array() { open('['); }
void json_end_array() { close(']'); }

// A character of a string: a quote and a backslash escaped, and every
// control character, DEL too.
static void put_char(uint32_t c) {
    char out[8];
    if (c == '"' || c == '\\') {
        out[0] = '\\';
        out[1] = static_cast<char>(c);
        put(out, 2);
    } else if (c < 0x20 || c == 0x7F) {
        static const char digits[] = "0123456789abcdef";
        out[0] = '\\';
        out[1] = 'u';
        out[2] = '0';
        out[3] = '0';
        out[4] = digits[c >> 4];
        out[5] = digits[c & 15];
        put(out, 6);
    } else {
        put(out, utf8_put(c, out));
    }
}

void json_key(const char* key) {
    separate();
    put("\"");
    put(key);
    put("\":");
    after_key = true;
}

void json_string_begin() {
    separate();
    put("\"", 1);
}

void json_string_cp437(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++)
        put_char(p[i] < 0x80 ? p[i] : cp437_to_unicode[p[i]]);
}

void json_string_end() { put("\"", 1); }

void json_cp437(const uint8_t* p, size_t n) {
    json_string_begin();
    json_string_cp437(p, n);
    json_string_end();
}

void json_utf8(const std::string& s) {
    json_string_begin();
    for (size_t i = 0; i < s.size();) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        if (b < 0x80) {
            put_char(b);
            i++;
            continue;
        }
        uint32_t c = 0;
        size_t len = utf8_get(s.data() + i, s.size() - i, &c);
        if (len == 0 || utf8_surrogate(c)) {
            put("\xEF\xBF\xBD", 3);
            i++;
        } else {
            put(s.data() + i, len);
            i += len;
        }
    }
    json_string_end();
}

void json_number(uint64_t n) {
    separate();
    char digits[decimal_max];
    put(digits, put_decimal(n, digits));
}

void json_bool(bool b) {
    separate();
    put(b ? "true" : "false");
}

void json_null() {
    separate();
    put("null");
}

void json_string_hex(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; i++) {
        char two[2] = {digits[p[i] >> 4], digits[p[i] & 15]};
        put(two, 2);
    }
}

void json_hex(const uint8_t* p, size_t n) {
    json_string_begin();
    json_string_hex(p, n);
    json_string_end();
}

void json_number_pairs(const uint64_t (*pairs)[2], size_t n) {
    json_begin_array();
    for (size_t i = 0; i < n; i++) {
        json_begin_array();
        json_number(pairs[i][0]);
        json_number(pairs[i][1]);
        json_end_array();
    }
    json_end_array();
}

bool json_line_end() {
    put("\n", 1);
    flush();
    depth = 0;
    after_key = false;
    return !refused;
}

bool json_written() { return !refused; }
