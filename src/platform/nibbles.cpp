// The nibble swap of a block on every system but DOS: a plain loop, which
// the compiler turns into vector shifts and ors.
#include "platform/platform.h"

// Built twice, for AVX2 and for any x86-64, the one to use picked when the
// program is loaded: the wider vectors halve the loop's share of the copy.
// The pick needs the ELF loader's indirect functions, which Windows' PE
// files lack; there the loop is built once.
// The clones are of a function of this file's own: clang makes no
// resolver for the clones of one declared elsewhere without them.
#if defined(__x86_64__) && defined(__ELF__)
__attribute__((target_clones("avx2", "default")))
#endif
static void swap_in_place(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++)
        p[i] = static_cast<uint8_t>((p[i] << 4) | (p[i] >> 4));
}

void plat_swap_nibbles(uint8_t* p, size_t n) { swap_in_place(p, n); }
