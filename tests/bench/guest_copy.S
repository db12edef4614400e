# GCOPY.COM: copies DATA.BIN in the current directory to OUT\DATA.BIN,
# 32 KiB per read and write, as the installer's extraction does with no
# work on the bytes: the yardstick of the DOS cost benchmark. Status 0, or
# 1 when a DOS call fails. 8086 code.
    .code16
    .text
    .globl _start
_start:
    movw $0x3d00, %ax       # open for reading
    movw $source, %dx
    int $0x21
    jc fail
    movw %ax, %si           # SI: the source handle
    movb $0x3c, %ah         # create, no attributes
    xorw %cx, %cx
    movw $target, %dx
    int $0x21
    jc fail
    movw %ax, %di           # DI: the target handle
1:  movb $0x3f, %ah         # read up to 32 KiB
    movw %si, %bx
    movw $0x8000, %cx
    movw $buffer, %dx
    int $0x21
    jc fail
    testw %ax, %ax
    jz 2f
    movw %ax, %cx           # write what came
    movb $0x40, %ah
    movw %di, %bx
    int $0x21
    jc fail
    jmp 1b
2:  movb $0x3e, %ah
    movw %di, %bx
    int $0x21
    movb $0x3e, %ah
    movw %si, %bx
    int $0x21
    movw $0x4c00, %ax
    int $0x21
fail:
    movw $0x4c01, %ax
    int $0x21
source: .asciz "DATA.BIN"
target: .asciz "OUT\\DATA.BIN"
    .balign 16
buffer:
