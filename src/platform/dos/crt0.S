# Entry point of PACK.EXE. DOS starts it with CS:IP and SS:SP from the MZ
# header and DS = ES = the PSP. The data segment is the paragraph behind the
# code; its value is CS plus the code's paragraph count, so no relocation is
# needed. Sets DS = ES = SS to it, clears .bss and hands over to
# RuntimeStart, which never returns. The compiler's 16-bit code expects the
# upper half of ESP and EBP to be zero and the direction flag clear.
    .code16
    .section .text.crt0, "ax"
    .globl _start
_start:
    movw %ds, %bx
    movw %cs, %ax
    addw $__code_paras, %ax
    movw %ax, %ds
    movw %ax, %es
    cli
    movw %ax, %ss
    movl $__stack_top, %esp
    sti
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    movw %bx, g_unPspSegment
    xorl %ebp, %ebp
    calll RuntimeStart
    movw $0x4CFF, %ax
    int $0x21
