// The start of the .COM program: DOS has loaded it at offset 0x100 with all
// segment registers on the program segment prefix and left the zero-filled
// data uncleared. The start checks that the whole 64 KiB segment is the
// program's, puts the stack at its top, clears that data, runs the
// constructors of the static objects and calls main.
#include <cstdint>

extern "C" {
extern void (*dos_init_start[])();
extern void (*dos_init_end[])();
void dos_start();
}

__asm__(".section .text.start,\"ax\",@progbits\n"
        ".globl _start\n"
        "_start:\n"
        // PSP:0002 is the first paragraph beyond the memory DOS gave.
        "  movw 2, %ax\n"
        "  movw %cs, %bx\n"
        "  subw %bx, %ax\n"
        "  cmpw $0x1000, %ax\n"
        "  jae 1f\n"
        "  movw $no_room, %dx\n"
        "  movb $0x09, %ah\n"
        "  int $0x21\n"
        "  movw $0x4C04, %ax\n"
        "  int $0x21\n"
        "1:\n"
        "  movl $0xFFFC, %esp\n"
        "  cld\n"
        "  movw $dos_bss_start, %di\n"
        "  movw $dos_bss_end, %cx\n"
        "  subw %di, %cx\n"
        "  xorb %al, %al\n"
        "  rep stosb\n"
        "  calll dos_start\n"
        "  pushl $0\n"
        "  pushl $0\n"
        "  calll main\n"
        "  movw $0x4C00, %ax\n"
        "  int $0x21\n"
        "no_room: .ascii \"Not enough memory for Tolvex\\r\\n$\"\n"
        ".text\n");

void dos_start() {
    for (void (**f)() = dos_init_start; f != dos_init_end; f++)
        (*f)();
}
