# KMARK.COM: prints each run of at least 256 A5h bytes in the first 112 KiB
# of free conventional memory above its own 1 KiB, as its offset from there
# and its length, 8 hex digits each, a line a run. Run right after a
# program that was loaded at the same place, it shows what that program
# left of a fill with A5h (heap_fill.S): in the installer's free store, a
# run is a part that was never written. 8086 code.
    .code16
    .text
    .globl _start
_start:
    movw $0x400, %sp        # the stack inside the 1 KiB kept
    movw $0x40, %bx         # keep 1 KiB (PSP, code, stack)
    movb $0x4a, %ah
    int $0x21
    jc fail
    movw $0xffff, %bx       # the largest free block: BX paragraphs
    movb $0x48, %ah
    int $0x21
    movb $0x48, %ah
    int $0x21
    jc fail
    movw %ax, %es           # ES: the block
    cld

    cmpw $0x1c00, %bx       # at most 112 KiB
    jbe 2f
    movw $0x1c00, %bx
2:  xorw %bp, %bp           # BP: paragraphs scanned
    # the current run: run_start, run_len
3:  xorw %cx, %cx           # byte index in the paragraph
4:  movw %cx, %si
    cmpb $0xa5, %es:(%si)
    jne 5f
    # extend the current run
    movw run_len, %si
    movw run_len + 2, %di
    orw %si, %di
    jnz 6f
    # a new run starts at BP * 16 + CX
    movw %bp, %ax
    xorw %dx, %dx
    pushw %cx
    movw $4, %cx
7:  shlw $1, %ax
    rclw $1, %dx
    loop 7b
    popw %cx
    addw %cx, %ax
    adcw $0, %dx
    movw %ax, run_start
    movw %dx, run_start + 2
6:  addw $1, run_len
    adcw $0, run_len + 2
    jmp 8f
5:  call keep
    movw $0, run_len
    movw $0, run_len + 2
8:  incw %cx
    cmpw $16, %cx
    jb 4b
    movw %es, %ax
    incw %ax
    movw %ax, %es
    incw %bp
    cmpw %bx, %bp
    jb 3b
    call keep
done:
    movw $0x4c00, %ax
    int $0x21
fail:
    movw $0x4c01, %ax
    int $0x21

# Prints the current run when it is at least 256 bytes long: offset and length.
keep:
    pushw %dx
    cmpw $0, run_len + 2
    jne 10f
    cmpw $0x100, run_len
    jb 9f
10: movw run_start + 2, %ax
    call word
    movw run_start, %ax
    call word
    movb $' ', %dl
    movb $0x02, %ah
    int $0x21
    movw run_len + 2, %ax
    call word
    movw run_len, %ax
    call word
    movw $line, %dx
    movb $0x09, %ah
    int $0x21
9:  popw %dx
    ret

# Prints AX as 4 hex digits; keeps BX, CX.
word:
    pushw %bx
    pushw %cx
    movw $4, %cx
11: pushw %cx
    movb $4, %cl
    rolw %cl, %ax
    pushw %ax
    andb $0x0f, %al
    addb $'0', %al
    cmpb $'9', %al
    jbe 12f
    addb $'A' - '9' - 1, %al
12: movb %al, %dl
    movb $0x02, %ah
    int $0x21
    popw %ax
    popw %cx
    loop 11b
    popw %cx
    popw %bx
    ret

line: .ascii "\r\n$"
    .balign 2
run_start: .word 0, 0
run_len: .word 0, 0
