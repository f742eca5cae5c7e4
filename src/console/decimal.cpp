#include "console/decimal.h"

size_t put_decimal(uint64_t n, char* out) {
    uint32_t limb[4] = {static_cast<uint32_t>(n >> 48) & 0xFFFF,
                        static_cast<uint32_t>(n >> 32) & 0xFFFF,
                        static_cast<uint32_t>(n >> 16) & 0xFFFF, static_cast<uint32_t>(n) & 0xFFFF};
    char digits[decimal_max];
    size_t at = sizeof digits;
    do {
        uint32_t rest = 0;
        for (uint32_t& l : limb) {
            uint32_t cur = rest << 16 | l;
            l = cur / 10;
            rest = cur % 10;
        }
        digits[--at] = static_cast<char>('0' + rest);
    } while ((limb[0] | limb[1] | limb[2] | limb[3]) != 0);
    size_t len = sizeof digits - at;
    for (size_t i = 0; i < len; i++)
        out[i] = digits[at + i];
    return len;
}
