# KOFF.COM n: flushes DOS's buffers and powers the test machine off through
# QEMU's isa-debug-exit port F4h, writing n + 1 (n: the decimal number in
# the command tail, an ERRORLEVEL; 0 to 126 come through). QEMU then exits
# with status 2 (n + 1) + 1, which no QEMU failure gives. 8086 code.
    .code16
    .text
    .globl _start
_start:
    movb $0x0d, %ah         # int 21h 0Dh: write every buffer to the disks
    int $0x21
    movw $0x81, %si         # the command tail in the PSP
    xorw %bx, %bx           # BL: the number so far
    cld
1:  lodsb                   # skip the blanks in front
    cmpb $' ', %al
    je 1b
2:  subb $'0', %al
    cmpb $9, %al
    ja 3f                   # not a digit (CR ends the tail)
    movb %al, %cl
    movb %bl, %al
    movb $10, %ah
    mulb %ah
    addb %cl, %al
    movb %al, %bl
    lodsb
    jmp 2b
3:  incb %bl
    movw $0x40, %ax         # let three timer ticks pass, so that the BIOS
    movw %ax, %es           # sends what it still holds of the screen to COM1
    movw %es:0x6c, %dx
    addw $3, %dx
4:  sti
    hlt
    cmpw %es:0x6c, %dx
    jne 4b
    movb %bl, %al
    outb %al, $0xf4
5:  hlt                     # not reached under QEMU
    jmp 5b
