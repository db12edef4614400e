# Entry point of a DOS program of ours. DOS starts it with CS:IP and SS:SP
# from the MZ header and DS = ES = the PSP. In 8086 code only (everything
# before EntryChecked, which must follow this section directly), it refuses
# a processor older than the 80386 and a DOS older than 3.0: one line on
# standard error, status 16. Otherwise it jumps to EntryChecked with BX =
# the PSP segment.
#undef i386  /* a predefined macro of the preprocessor, here an architecture name */
    .code16
    .section .text.crt0, "ax"
    .arch i8086
    .globl _start
_start:
    movw $0x3000, %ax           # DOS version: AL = major (0 on DOS 1)
    int $0x21
    movb %al, %cl
    movw %ds, %bx
    call CheckFor386
    jnc 1f
    movw $s_szNeeds386, %dx
    movw $s_szNeeds386End - s_szNeeds386, %si
    jmp RefuseMachine
1:
    cmpb $3, %cl
    jb 2f
    jmp EntryChecked
2:
    movw $s_szNeedsDos3, %dx
    movw $s_szNeedsDos3End - s_szNeedsDos3, %si

# Prints the line at CS:DX (SI bytes, "$" behind them) and ends with status
# 16. BX = the PSP, CL = the DOS major version. DOS 1 has neither handles
# nor an exit status: there the line goes to the console and the program
# ends through the int 20h at PSP:0.
RefuseMachine:
    pushw %cs
    popw %ds
    cmpb $2, %cl
    jb 3f
    movw %si, %cx
    movw $2, %bx
    movb $0x40, %ah
    int $0x21
    movw $0x4C10, %ax           # end with status 16 (STARTUP_OLD_MACHINE)
    int $0x21
3:
    movb $0x09, %ah
    int $0x21
    pushw %bx
    xorw %ax, %ax
    pushw %ax
    lret

# CheckFor386: carry set on a processor older than the 80386. Clobbers AX
# and DX. FLAGS bits 12-15 tell them apart: an 8086 or 80186 always has
# them set; an 80286 in real mode always has bits 12-14 (IOPL, NT) clear;
# an 80386 lets real-mode code set them.
    .globl CheckFor386
CheckFor386:
    pushf
    pushf
    popw %ax
    andw $0x0FFF, %ax           # try to clear bits 12-15
    pushw %ax
    popf
    pushf
    popw %ax
    movw %ax, %dx
    orw $0x7000, %dx            # try to set bits 12-14
    pushw %dx
    popf
    pushf
    popw %dx
    popf
    # falls through

# FlagsMeanOld, the decision alone, so that a test can give it the values
# of each processor: AX = FLAGS read back after clearing bits 12-15, DX =
# FLAGS read back after setting bits 12-14 -> carry set for an 8086, 80186
# or 80286. Near call and return (16-bit).
    .globl FlagsMeanOld
FlagsMeanOld:
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 4f
    testw $0x7000, %dx
    jz 4f
    clc
    ret
4:
    stc
    ret


# The refusals' texts, outside the entry's stretch so that it holds only
# instructions; in the code segment, where RefuseMachine reads them.
    .section .text.machine_check_texts, "a"
s_szNeeds386:
    .ascii "This program needs an 80386 or later processor.\r\n"
s_szNeeds386End:
    .ascii "$"
s_szNeedsDos3:
    .ascii "This program needs DOS 3.0 or later.\r\n"
s_szNeedsDos3End:
    .ascii "$"
