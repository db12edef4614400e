# KERR.COM PROGRAM.EXT [ARGUMENTS]: runs the program (a name with its
# extension, in the current directory or given with its path) with the
# arguments, its standard error going where standard output goes, and ends
# with its exit status (255 when it could not be started). DOS shells
# redirect only standard output (handle 1); DOSBox-X under Node shows
# neither a program's standard error nor the screen. 8086 code.
    .code16
    .arch i8086
    .text
    .globl _start
_start:
    movw $s_stackTop, %sp
    movb $0x4A, %ah         # int 21h 4Ah: shrink the block at ES (the PSP)
    movw $(s_end - _start + 0x100 + 15) / 16, %bx
    int $0x21
    movb $0x46, %ah         # int 21h 46h: handle CX becomes a copy of BX
    movw $1, %bx
    movw $2, %cx
    int $0x21
    cld
    movw $0x81, %si         # the command tail
1:  lodsb
    cmpb $' ', %al
    je 1b
    cmpb $'\t', %al
    je 1b
    movw $s_szProgram, %di
2:  cmpb $'\r', %al         # the program's name: up to a blank or CR
    je 3f
    cmpb $' ', %al
    je 3f
    cmpb $'\t', %al
    je 3f
    stosb
    lodsb
    jmp 2b
3:  movb $0, (%di)
    decw %si                # the rest, blank first, is the child's tail
    movw $s_tail + 1, %di
    xorw %cx, %cx
4:  lodsb
    stosb
    cmpb $'\r', %al
    je 5f
    incw %cx
    jmp 4b
5:  movb %cl, s_tail
    movw %cs, %ax
    movw %ax, s_tailSeg
    movw %ax, s_fcb1Seg
    movw %ax, s_fcb2Seg
    movw %ss, s_savedSs     # DOS 2 does not keep SS:SP across EXEC
    movw %sp, s_savedSp
    movw $s_szProgram, %dx
    movw $s_params, %bx
    movw $0x4B00, %ax       # int 21h 4B00h: load and run DS:DX, ES:BX the parameters
    int $0x21
    cli
    movw %cs:s_savedSs, %ss
    movw %cs:s_savedSp, %sp
    sti
    pushw %cs
    popw %ds
    movb $0xFF, %al
    jc 6f
    movb $0x4D, %ah         # int 21h 4Dh: AL = the child's exit status
    int $0x21
6:  movb $0x4C, %ah
    int $0x21

s_params:
    .word 0                 # the environment: a copy of ours
    .word s_tail
s_tailSeg:
    .word 0
    .word 0x5C              # the two FCBs of our PSP
s_fcb1Seg:
    .word 0
    .word 0x6C
s_fcb2Seg:
    .word 0
s_savedSs:
    .word 0
s_savedSp:
    .word 0
s_szProgram:
    .space 80
s_tail:
    .space 130
    .space 256
s_stackTop:
s_end:
