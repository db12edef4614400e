# The CRC-32 of the zip format (reflected polynomial EDB88320h) through a
# table of the remainders of the 256 byte values, called as the program is
# compiled (-mregparm=3: arguments in EAX, EDX, ECX; EBX, ESI, EDI, EBP
# kept). Only the low halves of EDX and ECX are read, and the 32-bit
# addresses of the table are made of zero-extended words, as the upper
# halves of registers hold whatever the caller left there. The table and
# the stack are in the data segment (DS = SS = ES); the direction flag is
# clear, as for the compiled code.
    .code16
    .text

# uint32_t CrcBytes(uint32_t ulCrc, const void* p, uint16_t unCount)
# EAX = ulCrc, DX = p, CX = unCount; the new CRC in EAX. Through the table
# at g_pulCrcTable, or one built below SP when that is null. Four bytes a
# turn: a dword XORed into the register, then four steps of one lookup
# each (15 instructions for 4 bytes); then the last 0 to 3 bytes.
    .globl CrcBytes
CrcBytes:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    movw %sp, %bp
    movw %dx, %si
    movzwl g_pulCrcTable, %edi
    testw %di, %di
    jnz 1f
    subw $1024, %sp
    movw %sp, %di
    pushl %eax
    pushw %cx
    callw FillTable
    popw %cx
    popl %eax
    movzwl %sp, %edi
1:
    notl %eax
    xorl %ebx, %ebx
    movw %cx, %dx
    shrw $2, %cx
    jz 3f
2:
    xorl (%si), %eax
    addw $4, %si
    movb %al, %bl
    shrl $8, %eax
    xorl (%edi,%ebx,4), %eax
    movb %al, %bl
    shrl $8, %eax
    xorl (%edi,%ebx,4), %eax
    movb %al, %bl
    shrl $8, %eax
    xorl (%edi,%ebx,4), %eax
    movb %al, %bl
    shrl $8, %eax
    xorl (%edi,%ebx,4), %eax
    loop 2b
3:
    andw $3, %dx
    jz 5f
    movw %dx, %cx
4:
    movb %al, %bl
    xorb (%si), %bl
    incw %si
    shrl $8, %eax
    xorl (%edi,%ebx,4), %eax
    loop 4b
5:
    notl %eax
    movw %bp, %sp
    popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    retl

# void FillCrcTable(uint32_t* pulTable): EAX = the table.
    .globl FillCrcTable
FillCrcTable:
    pushl %edi
    movw %ax, %di
    callw FillTable
    popl %edi
    retl

# The remainder of each byte value, shifted out bit by bit, at DI up; EAX,
# CX, DX and DI change.
FillTable:
    xorw %dx, %dx
1:
    movzbl %dl, %eax
    movw $8, %cx
2:
    shrl $1, %eax
    jnc 3f
    xorl $0xEDB88320, %eax
3:
    loop 2b
    stosl
    incb %dl
    jnz 1b
    retw
