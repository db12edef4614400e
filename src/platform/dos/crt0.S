# The checked start of a DOS program of ours, reached from the entry's
# machine checks (machine_check.S) with BX = the PSP segment and CS = the
# code segment. The data segment is the paragraph behind the code; its
# value is CS plus the code's paragraph count, so no relocation is needed.
# Keeps it in g_unDataSegment, in the code segment, where the interrupt
# handlers find it (it changes once, when the transient code is released:
# transient_release.S). Sets DS = ES = SS to it, clears .bss and hands over
# to RuntimeStart, which never returns. The compiler's 16-bit code expects
# the upper half of ESP and EBP to be zero and the direction flag clear.
#undef i386  /* a predefined macro of the preprocessor, here an architecture name */
    .code16
    .section .text.crt0.checked, "ax"
    .arch i386
    .globl EntryChecked
EntryChecked:
    movw %cs, %ax
    addw $__code_paras, %ax
    movw %ax, %cs:g_unDataSegment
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

# A section of its own: the handlers that read the word do not run the code beside it.
    .section .text.data_segment, "ax"
    .globl g_unDataSegment
g_unDataSegment:
    .word 0
