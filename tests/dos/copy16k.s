# COPY16K.COM, for the DOS timing only: PLAIN.DAT copied to COPY.DAT in
# blocks of 16,000 bytes through DOS's handles, the floor the extraction is
# measured against. Status 1 where a file can't be opened or made.
    .code16
    .text
    .globl _start
_start:
    movw $0x3D00, %ax          # open PLAIN.DAT for reading
    movw $from, %dx
    int $0x21
    jc fail
    movw %ax, %si
    movw $0x3C00, %ax          # make COPY.DAT
    xorw %cx, %cx
    movw $to, %dx
    int $0x21
    jc fail
    movw %ax, %di
again:
    movw $0x3F00, %ax          # read a block
    movw %si, %bx
    movw $16000, %cx
    movw $buffer, %dx
    int $0x21
    jc fail
    testw %ax, %ax
    jz done
    movw %ax, %cx              # and write what came
    movw $0x4000, %ax
    movw %di, %bx
    movw $buffer, %dx
    int $0x21
    jc fail
    jmp again
done:
    movw $0x3E00, %ax
    movw %di, %bx
    int $0x21
    movw $0x4C00, %ax
    int $0x21
fail:
    movw $0x4C01, %ax
    int $0x21
from: .asciz "PLAIN.DAT"
to: .asciz "COPY.DAT"
buffer:
