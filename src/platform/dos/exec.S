# int32_t DosExec(const char* szProgram, EXECBLOCK* pBlock)
# int 21h AX=4B00h: DS:DX = program path, ES:BX = parameter block. Returns 0,
# or minus the DOS error code. DOS before version 3 destroys every register,
# SS:SP included, so SS:SP are kept in the code segment and the segment
# registers and the callee-saved registers on the stack.
    .code16
    .text
    .globl DosExec
DosExec:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movw 8(%bp), %dx
    movw 12(%bp), %bx
    movw %ss, %cs:s_unSavedSs
    movl %esp, %cs:s_ulSavedEsp
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:s_unSavedSs, %ss
    movl %cs:s_ulSavedEsp, %esp
    sti
    cld
    popw %es
    popw %ds
    movzwl %ax, %eax
    jnc 1f
    negl %eax
    jmp 2f
1:
    xorl %eax, %eax
2:
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

s_unSavedSs:
    .word 0
s_ulSavedEsp:
    .long 0
