#include "pack/sha256.h"

#include <cstring>

#include "platform/platform.h"

void sha256_begin(Sha256* h) {
    static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(h->state, initial, sizeof initial);
    h->length = 0;
    h->fill = 0;
}

// Whole blocks go to the compression straight from the caller's bytes;
// only a block's start or end waits in the record.
void sha256_add(Sha256* h, const uint8_t* p, size_t n) {
    h->length += n;
    if (h->fill > 0) {
        size_t take = sizeof h->block - h->fill;
        if (take > n)
            take = n;
        memcpy(h->block + h->fill, p, take);
        h->fill += take;
        p += take;
        n -= take;
        if (h->fill < sizeof h->block)
            return;
        plat_sha256_blocks(h->state, h->block, 1);
        h->fill = 0;
    }
    size_t whole = n / 64;
    if (whole > 0)
        plat_sha256_blocks(h->state, p, whole);
    p += whole * 64;
    n -= whole * 64;
    memcpy(h->block, p, n);
    h->fill = n;
}

void sha256_end(Sha256* h, char hex[65]) {
    // The length in bits, in two 32-bit halves: a 16-bit system has no
    // 64-bit shift of its own.
    uint32_t low = static_cast<uint32_t>(h->length) << 3;
    uint32_t high = static_cast<uint32_t>(h->length >> 32) << 3 |
                    static_cast<uint32_t>(h->length) >> 29;
    uint8_t tail[128] = {};
    memcpy(tail, h->block, h->fill);
    tail[h->fill] = 0x80;
    size_t len = h->fill < 56 ? 64 : 128;
    for (size_t i = 0; i < 4; i++) {
        tail[len - 1 - i] = static_cast<uint8_t>(low >> (8 * i));
        tail[len - 5 - i] = static_cast<uint8_t>(high >> (8 * i));
    }
    plat_sha256_blocks(h->state, tail, len / 64);
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < 32; i++) {
        uint8_t b = static_cast<uint8_t>(h->state[i / 4] >> (24 - 8 * (i % 4)));
        hex[2 * i] = digits[b >> 4];
        hex[2 * i + 1] = digits[b & 15];
    }
    hex[64] = '\0';
}
