// UTF-8, read and written here alone: the names of Pack, the Console's
// drawing of code page 437 and Windows' turning to and from UTF-16 all use
// these two calls (utf8.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Longest UTF-8 form of a character.
constexpr size_t utf8_max = 4;

// Writes the UTF-8 form of c, at most U+10FFFF, into out (utf8_max bytes);
// returns its length. A surrogate gets the three bytes of its value.
size_t utf8_put(uint32_t c, char* out);

// Reads the character that starts s, of n bytes (n > 0), into *c; returns its
// length, or 0 where the bytes there begin none: a byte that starts no
// character, a character cut short, an overlong form, a value past U+10FFFF.
// A surrogate's three bytes are read as it, because a Windows name may hold
// a lone one and must come back whole; text that must be Unicode refuses
// it with utf8_surrogate.
size_t utf8_get(const char* s, size_t n, uint32_t* c);

constexpr bool utf8_surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
