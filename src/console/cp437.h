// The character set of the program's text: code page 437.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint16_t cp437_to_unicode[256];

// The code page 437 byte of a Unicode character, or -1 when there is none.
// ASCII is itself; any other character is the byte the table above draws
// as it, so the glyphs of 0x01-0x1F and 0x7F come back to those bytes.
int cp437_from_unicode(uint32_t c);
