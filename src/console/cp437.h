// The character set of the program's text: code page 437.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint16_t cp437_to_unicode[256];

// Longest UTF-8 form of a code page 437 character.
constexpr size_t utf8_max = 3;

// Write the UTF-8 form of a character of the Basic Multilingual Plane;
// returns its length.
size_t put_utf8(uint16_t c, char* out);
