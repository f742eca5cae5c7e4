# BREAKKEY.COM, for the tests only: DOSBox's keyboard BIOS drops Ctrl+Pause,
# which a PC's BIOS takes as Ctrl-Break. Left resident, this does it in its
# place: it watches the keyboard's scan codes through INT 15h's keyboard
# intercept and, on Pause with Ctrl held, does what that BIOS does (the type-
# ahead buffer emptied and the word 0 put in it, the break flag at
# 0040:0071 set, INT 1Bh called). The codes go on to DOSBox's BIOS as they
# came, which passes over Pause where Ctrl is held.
    .code16
    .text
    .globl _start
_start:
    jmp install

old15: .long 0
seen: .byte 0          # Pause comes as E1 1D 45: the codes seen so far of it

int15:
    cmpb $0x4F, %ah
    jne chain
    cmpb $0xE1, %al
    je first
    cmpb $1, %cs:seen
    je second
    cmpb $2, %cs:seen
    je third
    jmp chain
first:
    movb $1, %cs:seen
    jmp chain
second:
    movb $0, %cs:seen
    cmpb $0x1D, %al
    jne chain
    movb $2, %cs:seen
    jmp chain
third:
    movb $0, %cs:seen
    cmpb $0x45, %al
    jne chain
    push %ds
    push %bx
    pushw $0x40
    popw %ds
    testb $0x04, 0x17      # Ctrl held
    jz not_ctrl
    movw 0x1A, %bx         # the buffer's head: empty from there
    movw $0, (%bx)
    addw $2, %bx
    cmpw 0x82, %bx
    jb 1f
    movw 0x80, %bx
1:  movw %bx, 0x1C
    movb $0x80, 0x71
    pop %bx
    pop %ds
    int $0x1B
    jmp chain
not_ctrl:
    pop %bx
    pop %ds
chain:
    stc                    # the code goes on to the BIOS as it came
    ljmp *%cs:old15
resident_end:

install:
    movw $0x3515, %ax
    int $0x21
    movw %bx, old15
    movw %es, old15+2
    movw $0x2515, %ax
    movw $int15, %dx
    int $0x21
    movw $((resident_end - _start + 0x100 + 15) / 16), %dx
    movw $0x3100, %ax
    int $0x21
