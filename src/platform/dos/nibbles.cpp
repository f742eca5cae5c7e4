// The nibble swap of a block on DOS, where it is most of a run's time: each
// byte rotated by four in memory, sixteen to a turn of the loop: 18
// instructions for 16 bytes where the plain loop took five a byte. Measured
// in DOSBox, it is faster than four bytes at once in 32-bit registers, which
// takes eight instructions for them.
#include "platform/platform.h"
#include "platform/dos/dos.h"

void plat_swap_nibbles(uint8_t* p, size_t n) {
    uint16_t at = near_address(p);
    uint16_t turns = static_cast<uint16_t>(n / 16);
    uint16_t rest = static_cast<uint16_t>(n % 16);
    __asm__ volatile("jcxz 2f\n"
                     "1:\n\t"
                     "rolb $4, (%%bx)\n\trolb $4, 1(%%bx)\n\trolb $4, 2(%%bx)\n\trolb $4, 3(%%bx)\n\t"
                     "rolb $4, 4(%%bx)\n\trolb $4, 5(%%bx)\n\trolb $4, 6(%%bx)\n\trolb $4, 7(%%bx)\n\t"
                     "rolb $4, 8(%%bx)\n\trolb $4, 9(%%bx)\n\trolb $4, 10(%%bx)\n\trolb $4, 11(%%bx)\n\t"
                     "rolb $4, 12(%%bx)\n\trolb $4, 13(%%bx)\n\trolb $4, 14(%%bx)\n\trolb $4, 15(%%bx)\n\t"
                     "addw $16, %%bx\n\t"
                     "loop 1b\n"
                     "2:\n\t"
                     "movw %%dx, %%cx\n\t"
                     "jcxz 4f\n"
                     "3:\n\t"
                     "rolb $4, (%%bx)\n\t"
                     "incw %%bx\n\t"
                     "loop 3b\n"
                     "4:"
                     : "+b"(at), "+c"(turns)
                     : "d"(rest)
                     : "memory", "cc");
}
