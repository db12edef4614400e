# The checked start of PACK.EXE as it lies on disk: the program's memory
# image (program_image.ld) follows this code as a raw deflate stream.
# Reached from the machine checks (machine_check.S) with BX = the PSP and
# CS = the load segment, where DOS put this code and the stream. It copies
# both to the top of the program's memory block, expands the image from
# there to the load segment, and continues at the image's EntryChecked
# (offset 0) with BX = the PSP, as if DOS had loaded the image itself.
#
# Inflater registers: DS = the copy (the stream at PackedData), ES:DI = the
# output, EBX = the position in the stream in bits (bit 0 of a byte first).
# The stream is our own build's, so it is not checked for faults.
#undef i386  /* a predefined macro of the preprocessor, here an architecture name */
    .code16
    .arch i386
    .section .text.crt0.checked, "ax"

TREE_SYMBOLS = 32
TREE_TABLE = 32 + 2 * 288
TABLE_BITS = 10

    .globl EntryChecked
EntryChecked:
    cld
    movw %cs, %ax
    movw %ax, %ds
    movw %bx, %es
    movw %es:2, %dx             # PSP:2, the segment behind the memory block
    subw $__work_paras, %dx
    movw %dx, %es
    xorw %si, %si
    xorw %di, %di
    movw $__load_bytes, %cx
    rep movsb
    cli
    movw %dx, %ss               # same offsets in the copy: SP stays valid
    sti
    pushw %bx                   # the PSP
    pushw %ax                   # the load segment, where the image goes
    pushw %dx
    pushw $Expand
    lret
Expand:
    pushw %cs
    popw %ds
    popw %es
    xorw %di, %di
    xorl %ebx, %ebx
    call Inflate
    popw %bx
    pushw %es
    pushw $0
    lret

# Inflate: expands the stream's blocks until the last one.
Inflate:
    movb $3, %cl
    call Bits
    pushw %ax                   # bit 0: the last block
    pushw %di                   # the output position
    shrb $1, %al
    jz StoredBlock
    cmpb $1, %al
    je FixedBlock

# A block with its own codes: counts, code-length code, then the lengths
# of both codes, read with it.
    movb $5, %cl
    call Bits
    addw $257, %ax
    movw %ax, s_nLiterals
    movb $5, %cl
    call Bits
    incw %ax
    movw %ax, s_nDistances
    movb $4, %cl
    call Bits
    addw $4, %ax
    movw %ax, %bp               # code-length lengths given
    xorw %si, %si
    movw $19, %cx
1:  movb $0, s_abLengths(%si)
    incw %si
    loop 1b
    xorw %si, %si
2:  movb $3, %cl
    call Bits
    movzbw s_abOrder(%si), %di
    movb %al, s_abLengths(%di)
    incw %si
    cmpw %bp, %si
    jb 2b
    movw $19, %cx
    movw $s_abLengths, %si
    movw $s_literalTree, %bp
    call BuildTree
    xorw %di, %di               # lengths read so far
3:  movw $s_literalTree, %si
    call Decode
    cmpw $16, %ax
    jae 4f
    movb %al, s_abLengths(%di)
    incw %di
    jmp 6f
4:  movb $0, %dl
    movw $3, %bp
    movb $3, %cl
    cmpw $17, %ax
    je 7f                       # 17: 3 to 10 zeros
    jb 5f                       # 16: the last length again, 3 to 6 times
    movb $7, %cl                # 18: 11 to 138 zeros
    movw $11, %bp
    jmp 7f
5:  movb s_abLengths-1(%di), %dl
    movb $2, %cl
7:  pushw %dx
    call Bits
    popw %dx
    addw %bp, %ax
    movw %ax, %cx
8:  movb %dl, s_abLengths(%di)
    incw %di
    loop 8b
6:  movw s_nLiterals, %ax
    addw s_nDistances, %ax
    cmpw %ax, %di
    jb 3b
    jmp BuildBothTrees

# A block with the fixed codes.
FixedBlock:
    movw $s_abLengths, %di
    pushw %es
    pushw %ds
    popw %es
    movb $8, %al
    movw $144, %cx
    rep stosb
    movb $9, %al
    movw $112, %cx
    rep stosb
    movb $7, %al
    movw $24, %cx
    rep stosb
    movb $8, %al
    movw $8, %cx
    rep stosb
    movb $5, %al
    movw $30, %cx
    rep stosb
    popw %es
    movw $288, s_nLiterals
    movw $30, s_nDistances
BuildBothTrees:
    movw s_nLiterals, %cx
    movw $s_abLengths, %si
    movw $s_literalTree, %bp
    call BuildTree
    movw s_nDistances, %cx
    movw $s_abLengths, %si
    addw s_nLiterals, %si
    movw $s_distanceTree, %bp
    call BuildTree
    popw %di
    jmp CodedData

# A stored block: its bytes as they are, from the next whole byte on.
StoredBlock:
    popw %di
    addl $7, %ebx
    andb $0xF8, %bl
    movl %ebx, %esi
    shrl $3, %esi
    movw PackedData(%si), %cx
    addw $PackedData+4, %si
    rep movsb
    subw $PackedData, %si
    movzwl %si, %ebx
    shll $3, %ebx
    jmp BlockDone

# The block's literals and copies up to its end code (256).
CodedData:
    movw $s_literalTree, %si
    call Decode
    cmpw $256, %ax
    jb 1f
    je BlockDone
    subw $257, %ax              # length code 0 to 28
    movw $258, %dx
    cmpb $28, %al
    je 3f
    leaw 3(%eax), %dx           # codes 0 to 7: lengths 3 to 10, no extra bits
    xorb %cl, %cl
    cmpb $8, %al
    jb 2f
    movb %al, %cl               # e = code / 4 - 1 extra bits after the base
    shrb $2, %cl
    decb %cl
    andw $3, %ax
    addw $4, %ax
    shlw %cl, %ax
    addw $3, %ax
    movw %ax, %dx
2:  pushw %dx
    call Bits
    popw %dx
    addw %ax, %dx
3:  pushw %dx                   # the length
    movw $s_distanceTree, %si
    call Decode
    leaw 1(%eax), %dx           # codes 0 to 3: distances 1 to 4
    xorb %cl, %cl
    cmpb $4, %al
    jb 4f
    movb %al, %cl               # e = code / 2 - 1 extra bits
    shrb $1, %cl
    decb %cl
    andw $1, %ax
    addw $2, %ax
    shlw %cl, %ax
    incw %ax
    movw %ax, %dx
4:  pushw %dx
    call Bits
    popw %dx
    addw %ax, %dx
    popw %cx
    pushw %ds
    pushw %es
    popw %ds
    movw %di, %si
    subw %dx, %si
    rep movsb
    popw %ds
    jmp CodedData
1:  stosb
    jmp CodedData

BlockDone:
    popw %ax
    testb $1, %al
    jz Inflate
    ret

# Bits: CL = n (0 to 16) -> EAX = the stream's next n bits, which are taken.
# Clobbers ECX, EDX.
Bits:
    xorl %edx, %edx
    incl %edx
    shll %cl, %edx
    decl %edx
    movzbl %cl, %ecx
    pushl %ecx
    call Peek
    andl %edx, %eax
    popl %ecx
    addl %ecx, %ebx
    ret

# Peek: EAX = the stream from its current bit on (at least 25 bits), not
# taken. Clobbers CL.
Peek:
    movl %ebx, %eax
    shrl $3, %eax
    movl PackedData(%eax), %eax
    movb %bl, %cl
    andb $7, %cl
    shrl %cl, %eax
    ret

# Decode: SI = a tree (BuildTree) -> EAX = the next symbol, taken. A code
# of up to TABLE_BITS bits is looked up in the tree's table; a longer one is walked
# one bit at a time through the count of each length. Keeps DI; clobbers
# CX, DX, SI, BP.
Decode:
    pushw %di
    call Peek
    movw %ax, %di
    andw $(1 << TABLE_BITS) - 1, %di
    addw %di, %di
    addw %si, %di
    movw TREE_TABLE(%di), %ax
    testw %ax, %ax
    jz 3f
    movzbl %ah, %ecx
    shrb $4, %cl
    addl %ecx, %ebx
    andl $0x1FF, %eax
    popw %di
    ret
3:  call Peek
    xorw %dx, %dx               # the code read so far
    xorw %bp, %bp               # the first code of the current length
    xorw %di, %di               # index of its first symbol
    pushw %si
1:  incl %ebx
    addw $2, %si
    shrl $1, %eax
    adcw $0, %dx
    subw %bp, %dx
    cmpw (%si), %dx
    jb 2f
    addw (%si), %di
    addw %bp, %dx
    addw (%si), %bp
    shlw $1, %bp
    shlw $1, %dx
    jmp 1b
2:  addw %dx, %di
    popw %si
    addw %di, %di
    addw %si, %di
    movzwl TREE_SYMBOLS(%di), %eax
    popw %di
    ret

# BuildTree: SI = CX code lengths (bytes), BP = the tree: 16 counts (words,
# by length), the symbols (words) ordered by code, and the table of the
# codes of up to TABLE_BITS bits: a word for each value of the next
# TABLE_BITS bits of the stream, each
# the symbol plus its code length times 1000h, 0 for a longer code.
# Clobbers AX, CX, DX, SI, DI.
BuildTree:
    pushw %es
    pushw %ds
    popw %es
    pushw %cx
    movw %bp, %di
    movw $16, %cx
    xorw %ax, %ax
    rep stosw
    leaw TREE_TABLE(%bp), %di
    movw $1 << TABLE_BITS, %cx
    rep stosw
    popw %cx
    pushw %cx
    pushw %si
1:  movzbw (%si), %di
    incw %si
    addw %di, %di
    incw (%bp,%di)
    loop 1b
    popw %si
    popw %cx
    xorw %ax, %ax               # index of each length's first symbol
    xorw %dx, %dx               # each length's first code
    movw $2, %di
2:  movw %ax, s_anOffsets(%di)
    movw %dx, s_anCodes(%di)
    addw (%bp,%di), %ax
    addw (%bp,%di), %dx
    shlw $1, %dx
    addw $2, %di
    cmpw $32, %di
    jb 2b
    movzwl %bp, %ebp
    xorw %dx, %dx               # the symbol
3:  movzbw (%si), %di
    incw %si
    testw %di, %di
    jz 6f
    pushw %cx
    pushw %si
    movw %di, %cx               # the length
    addw %di, %di
    movzwl s_anOffsets(%di), %eax
    incw s_anOffsets(%di)
    movw %dx, TREE_SYMBOLS(%ebp,%eax,2)
    movw s_anCodes(%di), %ax
    incw s_anCodes(%di)
    cmpb $TABLE_BITS, %cl
    ja 5f
    xorw %si, %si               # the code, its first bit lowest
    pushw %cx
4:  shrw $1, %ax
    rclw $1, %si
    loop 4b
    popw %cx
    movw $1, %di                # fills every entry whose low bits are the code
    shlw %cl, %di
    shlw $12, %cx
    orw %dx, %cx
    addw %si, %si
7:  movw %cx, TREE_TABLE(%bp,%si)
    addw %di, %si
    addw %di, %si
    cmpw $2 << TABLE_BITS, %si
    jb 7b
5:  popw %si
    popw %cx
6:  incw %dx
    loop 3b
    popw %es
    ret

# The order in which a block gives the lengths of the code-length code.
s_abOrder:
    .byte 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15

    .section .packed, "a"
    .globl PackedData
PackedData:
    .incbin "PACK.DFL"

    .section .bss.expanding_entry, "aw", @nobits
    .balign 2
s_nLiterals:
    .skip 2
s_nDistances:
    .skip 2
s_anOffsets:
    .skip 32
s_anCodes:
    .skip 32
s_literalTree:
    .skip TREE_TABLE + (2 << TABLE_BITS)
s_distanceTree:
    .skip TREE_TABLE + (2 << TABLE_BITS)
s_abLengths:
    .skip 288 + 32 + 4
