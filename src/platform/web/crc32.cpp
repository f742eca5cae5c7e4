// The CRC-32 of the zip's files, computed here in the module rather than in
// the worker's script, where it took more time than the rest of a big
// file's way into the zip together. Sixteen bytes a step through sixteen
// tables: in V8 about 1,800 MiB/s, to 1,450 for eight bytes a step, 350 for
// one, and 730 for the script's eight a step.
#include "platform/web/crc32.h"

// Made at the first use: written out they would add 16 KiB to the module,
// and 22 KB to the page, which carries it as base64.
static uint32_t tables[16][256];
static bool tables_made;

static void make_tables() {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (int j = 1; j < 16; j++)
        for (int i = 0; i < 256; i++)
            tables[j][i] = (tables[j - 1][i] >> 8) ^ tables[0][tables[j - 1][i] & 0xff];
    tables_made = true;
}

static uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t web_crc32(uint32_t crc, const uint8_t* p, size_t n) {
    if (!tables_made)
        make_tables();
    const auto& t = tables;
    uint32_t c = ~crc;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        uint32_t a = le32(p + i) ^ c;
        uint32_t b = le32(p + i + 4);
        uint32_t d = le32(p + i + 8);
        uint32_t e = le32(p + i + 12);
        c = t[15][a & 0xff] ^ t[14][(a >> 8) & 0xff] ^ t[13][(a >> 16) & 0xff] ^ t[12][a >> 24] ^
            t[11][b & 0xff] ^ t[10][(b >> 8) & 0xff] ^ t[9][(b >> 16) & 0xff] ^ t[8][b >> 24] ^
            t[7][d & 0xff] ^ t[6][(d >> 8) & 0xff] ^ t[5][(d >> 16) & 0xff] ^ t[4][d >> 24] ^
            t[3][e & 0xff] ^ t[2][(e >> 8) & 0xff] ^ t[1][(e >> 16) & 0xff] ^ t[0][e >> 24];
    }
    for (; i < n; i++)
        c = t[0][(c ^ p[i]) & 0xff] ^ (c >> 8);
    return ~c;
}
