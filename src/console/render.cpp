#include "console/render.h"

#include "console/cp437.h"
#include "platform/platform.h"
#include "platform/utf8.h"

static bool is_control(uint8_t b, RenderMode mode) {
    switch (b) {
    case 7: case 8: case 10: case 13:
        return true;
    case 9:
        return mode != render_console;
    default:
        return false;
    }
}

size_t render_cp437(const uint8_t* in, size_t n, RenderMode mode, char* out,
                    const char* in_name) {
    size_t len = 0;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = in[i];
        if (b >= 0x20 && b < 0x7F) {
            out[len++] = static_cast<char>(b);
        } else if ((in_name != nullptr && in_name[i] != 0) || !is_control(b, mode)) {
            if (!plat_text_cp437) {
                len += utf8_put(cp437_to_unicode[b], out + len);
            } else {
                // The screen draws the byte itself; one that would act is
                // marked as a glyph.
                if (b < 0x20 && mode == render_file) {
                    out[len++] = '?';
                    continue;
                }
                if (b < 0x20)
                    out[len++] = plat_glyph_escape;
                out[len++] = static_cast<char>(b);
            }
        } else {
            out[len++] = static_cast<char>(b);
        }
    }
    return len;
}
