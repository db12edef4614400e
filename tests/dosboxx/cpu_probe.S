# KCPU.COM: names the processor it runs on, by what its instructions do,
# on standard output ("8086", "80186", "286", "386" or "486+", then CR LF)
# and as its exit status (0, 1, 2, 3, 4). Written apart from the program's
# own check, so that a test can tell which processor an emulator gave it.
#   8086/8088: PUSH SP pushes the decremented SP; a shift by CL = 33 is
#              done 33 times (the count is not masked).
#   80186:     PUSH SP as the 8086; the shift count is masked to 5 bits.
#   80286:     PUSH SP pushes SP as it was; FLAGS bits 12-14 cannot be set
#              in real mode.
#   80386:     bits 12-14 can be set; EFLAGS bit 18 (AC) cannot.
#   80486 and later: AC can be set.
#undef i386  /* a predefined macro of the preprocessor, here an architecture name */
    .code16
    .arch i8086
    .text
    .globl _start
_start:
    pushw %sp
    popw %ax
    cmpw %sp, %ax
    je 2f                   # the old SP: an 80286 or later
    movb $33, %cl
    movw $1, %ax
    shlw %cl, %ax           # 8086: 0; 80186: 1 << 1
    movb $0, %bl
    testw %ax, %ax
    jz 5f
    movb $1, %bl
    jmp 5f
2:  pushf
    popw %ax
    orw $0x7000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    movb $2, %bl
    testw $0x7000, %ax
    jz 5f
    .arch i386
    movb $3, %bl            # from here on an 80386 at least
    movw %sp, %bp
    andw $0xFFFC, %sp       # a 486 with AC set faults on unaligned pushes
    pushfl
    popl %eax
    movl %eax, %ecx
    xorl $0x40000, %eax
    pushl %eax
    popfl
    pushfl
    popl %eax
    pushl %ecx
    popfl                   # FLAGS as they were
    movw %bp, %sp
    xorl %ecx, %eax
    testl $0x40000, %eax
    jz 5f
    movb $4, %bl
    .arch i8086
5:  xorb %bh, %bh
    movw %bx, %si
    shlw $1, %si
    movw s_apszNames(%si), %dx
    movb $0x09, %ah         # int 21h 09h: write the "$"-ended text at DS:DX
    int $0x21
    movb %bl, %al
    movb $0x4C, %ah         # int 21h 4Ch: end with status AL
    int $0x21

s_apszNames:
    .word s_sz8086, s_sz80186, s_sz286, s_sz386, s_sz486
s_sz8086:  .ascii "8086\r\n$"
s_sz80186: .ascii "80186\r\n$"
s_sz286:   .ascii "286\r\n$"
s_sz386:   .ascii "386\r\n$"
s_sz486:   .ascii "486+\r\n$"
