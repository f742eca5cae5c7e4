// SHA-256 of an entry's decoded data, for the JSON listing of a test.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sha256 {
    uint32_t state[8];
    uint64_t length;  // bytes added so far
    uint8_t block[64];  // the part of a block not yet taken
    size_t fill;
};

void sha256_begin(Sha256* h);
void sha256_add(Sha256* h, const uint8_t* p, size_t n);
// The digest as 64 lowercase hex digits and a NUL.
void sha256_end(Sha256* h, char hex[65]);
