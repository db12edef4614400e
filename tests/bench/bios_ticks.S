# KTICK.COM: prints the BIOS tick count (0040:006C, 18.2 a second since
# midnight) as 8 hex digits and CR LF, for timing a step inside DOS. 8086 code.
    .code16
    .text
    .globl _start
_start:
    movw $0x40, %ax
    movw %ax, %es
    cli
    movw %es:0x6c, %bx      # low word
    movw %es:0x6e, %dx      # high word
    sti
    movw %dx, %ax
    call word
    movw %bx, %ax
    call word
    movw $line, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4c00, %ax
    int $0x21
# Prints AX as 4 hex digits.
word:
    movw $4, %cx
1:  pushw %cx
    movb $4, %cl
    rolw %cl, %ax
    pushw %ax
    andb $0x0f, %al
    addb $'0', %al
    cmpb $'9', %al
    jbe 2f
    addb $'A' - '9' - 1, %al
2:  movb %al, %dl
    movb $0x02, %ah
    int $0x21
    popw %ax
    popw %cx
    loop 1b
    ret
line: .ascii "\r\n$"
