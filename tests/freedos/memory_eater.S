# KEAT.COM n: stays resident and holds all of the conventional memory it
# was loaded into but n paragraphs (n: the decimal number in the command
# tail, at most 65535), so that the largest free block left for the
# programs started after it is n paragraphs. Its environment is given
# back first; the resident part is never run again. 8086 code.
    .code16
    .text
    .globl _start
_start:
    movw $0x81, %si         # the command tail in the PSP
    xorw %bx, %bx           # BX: the number so far
    cld
1:  lodsb                   # skip the blanks in front
    cmpb $' ', %al
    je 1b
2:  subb $'0', %al
    cmpb $9, %al
    ja 3f                   # not a digit (CR ends the tail)
    xorb %ah, %ah
    movw %ax, %cx
    movw %bx, %ax
    movw $10, %dx
    mulw %dx
    addw %cx, %ax
    movw %ax, %bx
    lodsb
    jmp 2b
3:  movw 0x2c, %es          # give the environment back
    movb $0x49, %ah
    int $0x21
    movw 2, %dx             # the paragraph behind the program's block
    movw %cs, %ax
    subw %ax, %dx           # DX: the block's size in paragraphs
    subw %bx, %dx           # less n, and one for the header of the free rest
    jb 4f
    decw %dx
    cmpw $0x20, %dx         # the PSP and this code must stay
    jae 5f
4:  movw $0x20, %dx
5:  movw $0x3100, %ax       # end, staying resident with DX paragraphs
    int $0x21
