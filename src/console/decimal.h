// Numbers of up to 64 bits in decimal, for the totals and the JSON listing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t decimal_max = 20;

// Writes the digits of n to out, no NUL; returns how many. Divided by ten
// in 16-bit pieces: not every system has a 64-bit division, nor its
// formatter %llu.
size_t put_decimal(uint64_t n, char* out);
