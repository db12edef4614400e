# KHOOK.COM: stays resident and, at the next program's first memory resize
# (int 21h 4Ah, which the installer's start-up makes once its image is in
# place and before its free store is used), fills the caller's data
# segment from the word at offset 3 of this file (the free store's start,
# put there by the script that uses it) to its end with A5h; later calls go
# straight to DOS. 8086 code.
    .code16
    .text
    .globl _start
_start:
    .byte 0xe9              # jmp install, 3 bytes, so that the word below sits at offset 3
    .word install - (. + 2)
heap_start: .word 0
armed: .byte 1
    .balign 2
old21: .word 0, 0

handler:
    cmpb $0x4a, %ah
    jne 1f
    cmpb $0, %cs:armed
    je 1f
    movb $0, %cs:armed
    pushf
    pushw %ax
    pushw %cx
    pushw %di
    pushw %es
    movw %ds, %ax
    movw %ax, %es
    movw %cs:heap_start, %di
    movw %di, %cx
    negw %cx                # bytes up to the end of the segment
    shrw $1, %cx
    movw $0xa5a5, %ax
    cld
    rep stosw
    popw %es
    popw %di
    popw %cx
    popw %ax
    popf
1:  ljmp *%cs:old21

install:
    movw $0x3521, %ax       # the old vector
    int $0x21
    movw %bx, old21
    movw %es, old21 + 2
    movw $0x2521, %ax       # the new one (DS = CS)
    movw $handler, %dx
    int $0x21
    movw 0x2c, %es          # give the environment back
    movb $0x49, %ah
    int $0x21
    movw $install + 15, %dx
    movb $4, %cl
    shrw %cl, %dx           # paragraphs up to the end of the handler
    movw $0x3100, %ax       # stay resident with the PSP and the handler
    int $0x21
