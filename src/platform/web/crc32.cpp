// The CRC-32 of the zip's files, computed here in the module rather than in
// the worker's script: in the script it took more time than the rest of a
// big file's way into the zip together. Eight bytes a step through eight
// tables: four times the speed of one byte a step through one table.
#include "platform/web/crc32.h"

// Made at the first use: written out they would add 8 KiB to the module,
// and 11 KB to the page, which carries it as base64.
static uint32_t tables[8][256];
static bool tables_made;

static void make_tables() {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (int j = 1; j < 8; j++)
        for (int i = 0; i < 256; i++)
            tables[j][i] = (tables[j - 1][i] >> 8) ^ tables[0][tables[j - 1][i] & 0xff];
    tables_made = true;
}

uint32_t web_crc32(uint32_t crc, const uint8_t* p, size_t n) {
    if (!tables_made)
        make_tables();
    const auto& t = tables;
    uint32_t c = ~crc;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        c ^= static_cast<uint32_t>(p[i]) | static_cast<uint32_t>(p[i + 1]) << 8 |
             static_cast<uint32_t>(p[i + 2]) << 16 | static_cast<uint32_t>(p[i + 3]) << 24;
        c = t[7][c & 0xff] ^ t[6][(c >> 8) & 0xff] ^ t[5][(c >> 16) & 0xff] ^ t[4][c >> 24] ^
            t[3][p[i + 4]] ^ t[2][p[i + 5]] ^ t[1][p[i + 6]] ^ t[0][p[i + 7]];
    }
    for (; i < n; i++)
        c = t[0][(c ^ p[i]) & 0xff] ^ (c >> 8);
    return ~c;
}
