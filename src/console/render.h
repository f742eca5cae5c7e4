// Turning code page 437 text into what a terminal shows: UTF-8 for the
// characters drawn (on a screen of code page 437 the bytes themselves, those
// below 0x20 after plat_glyph_escape), the control bytes the channel acts on
// left as they are.
#pragma once

#include <cstddef>
#include <cstdint>

// Which bytes a channel passes as controls; every other byte is drawn.
enum RenderMode {
    render_text,     // standard output and error: 7, 8, 9, 10 and 13
    render_console,  // the direct console: 7, 8, 10 (one row down) and 13
    // A text channel that is no terminal, drawn as one: as render_text,
    // but where the screen draws bytes of code page 437, a name's byte
    // below 0x20, which no file of text can hold as a glyph, is "?".
    render_file,
};

// Room the rendering of n bytes may take.
constexpr size_t render_room(size_t n) { return n * 3; }

// Renders n bytes into out, which has render_room(n) bytes; returns the
// length written. With in_name, the bytes it marks (non-zero) are of a name
// and drawn whatever their value, so that a name on screen is the name on
// disk: ◘ for 8, ◙ for 10, ♪ for 13, • for 7, ○ for 9.
size_t render_cp437(const uint8_t* in, size_t n, RenderMode mode, char* out,
                    const char* in_name = nullptr);
