# void MoveDataSegment(uint16_t unParas, uint16_t unWords)
# Moves the data segment unParas paragraphs down, over the end of the code:
# copies its first unWords words there, then sets DS = ES = SS to the new
# segment and g_unDataSegment (crt0.S) with it; SP stays, as every offset
# does. Interrupts are off from the copy to the switch, so that nothing is
# pushed onto the old stack once it has been copied. The new segment lies
# below the old one, so a forward copy never overwrites a word it has not
# read yet. This routine must itself lie in the code that stays.
    .code16
    .text
    .globl MoveDataSegment
MoveDataSegment:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushfw
    cli
    movw %ds, %bx
    subw %ax, %bx
    movw %bx, %es
    xorw %si, %si
    xorw %di, %di
    movw %dx, %cx
    cld
    rep movsw
    movw %bx, %ds
    movw %bx, %ss
    movw %bx, %cs:g_unDataSegment
    popfw
    popl %edi
    popl %esi
    popl %ebx
    retl
