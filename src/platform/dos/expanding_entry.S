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
LITERAL_BITS = 10               # the table bits of each tree (BuildTree)
DISTANCE_BITS = 8
LENGTH_BITS = 7                 # code-length codes have at most 7 bits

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
    movw $__load_dwords, %cx
    rep movsl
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
    xorw %si, %si               # distances 1 to 32768
    movw $1, %dx
    movw $30, %bx
    movb $1, %al
    call MakeCodes
    movw $32, %si               # lengths 3 to 258
    movw $3, %dx
    movw $29, %bx
    movb $2, %al
    call MakeCodes
    movb $0, s_abExtra+60       # 258 has a code of its own, no extra bits
    movw $0, s_anMask+2*60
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
    movb $LENGTH_BITS, %al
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
    movb $LITERAL_BITS, %al
    call BuildTree
    movw s_nDistances, %cx
    movw $s_abLengths, %si
    addw s_nLiterals, %si
    movw $s_distanceTree, %bp
    movb $DISTANCE_BITS, %al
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

# The block's literals and copies up to its end code (256). Each symbol is
# looked up with the stream's next bits in EAX (at least 25 of them): a
# code of up to LITERAL_BITS bits leaves at least 15 bits in EAX for the
# extra bits behind it. ECX stays below 256 throughout, so that CL can be
# added to EBX.
CodedData:
    xorl %ecx, %ecx
NextSymbol:
    movl %ebx, %esi
    shrl $3, %esi
    movl PackedData(%si), %eax
    movb %bl, %cl
    andb $7, %cl
    shrl %cl, %eax
    movw %ax, %si
    andw $(1 << LITERAL_BITS) - 1, %si
    addw %si, %si
    movw s_literalTree+TREE_TABLE(%si), %dx
    movb %dl, %cl
    andb $15, %cl
    jz LongLiteral
    shrw $4, %dx
LiteralSymbol:                  # DX = the symbol, CL = its code's length
    addl %ecx, %ebx
    cmpw $256, %dx
    jae LengthOrEnd
    movb %dl, %es:(%di)
    incw %di
    shrl %cl, %eax              # at least 15 bits left: a second symbol
    movw %ax, %si
    andw $(1 << LITERAL_BITS) - 1, %si
    addw %si, %si
    movw s_literalTree+TREE_TABLE(%si), %dx
    movb %dl, %cl
    andb $15, %cl
    jz LongLiteral
    shrw $4, %dx
    addl %ecx, %ebx
    cmpw $256, %dx
    jae LengthOrEnd             # at least 5 bits left for the length's extra bits
    movb %dl, %es:(%di)
    incw %di
    jmp NextSymbol
LongLiteral:
    movw $s_literalTree, %si
    call LongCode
    jmp LiteralSymbol

LengthOrEnd:
    je BlockDone
    shrl %cl, %eax              # the length's extra bits
    movw %dx, %si
    movb s_abExtra+32-257(%si), %cl
    addw %si, %si
    movw s_anMask+2*(32-257)(%si), %bp
    andw %ax, %bp
    addw s_anBase+2*(32-257)(%si), %bp
    addl %ecx, %ebx             # BP = the length
    movl %ebx, %esi
    shrl $3, %esi
    movl PackedData(%si), %eax
    movb %bl, %cl
    andb $7, %cl
    shrl %cl, %eax
    movw %ax, %si
    andw $(1 << DISTANCE_BITS) - 1, %si
    addw %si, %si
    movw s_distanceTree+TREE_TABLE(%si), %dx
    movb %dl, %cl
    andb $15, %cl
    jz LongDistance
    shrw $4, %dx
DistanceSymbol:                 # DX = the symbol, CL = its code's length
    addl %ecx, %ebx
    shrl %cl, %eax              # the distance's extra bits
    movw %dx, %si
    movb s_abExtra(%si), %cl
    addw %si, %si
    movw s_anMask(%si), %dx
    andw %ax, %dx
    addw s_anBase(%si), %dx
    addl %ecx, %ebx             # DX = the distance
    movw %di, %si
    subw %dx, %si
    movw %bp, %cx
    rep movsb %es:(%si), %es:(%di)
    jmp NextSymbol
LongDistance:
    movw $s_distanceTree, %si
    call LongCode
    jmp DistanceSymbol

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

# Decode: SI = the code-length tree -> AX = the next symbol, taken. Keeps
# DI and BP; clobbers ECX, DX.
Decode:
    pushw %di
    call Peek
    movw %ax, %di
    andw $(1 << LENGTH_BITS) - 1, %di
    addw %di, %di
    addw %si, %di
    movzbl TREE_TABLE(%di), %ecx
    movw TREE_TABLE(%di), %ax
    andb $15, %cl
    shrw $4, %ax
    addl %ecx, %ebx
    popw %di
    ret

# LongCode: SI = a tree, its code at the stream's current bit longer than
# its table's bits -> DX = its symbol, taken, one bit at a time through the
# count of each length; EAX = the stream behind it (Peek), ECX = 0. Keeps
# SI, DI, BP.
LongCode:
    pushw %bp
    pushw %di
    pushw %si
    call Peek
    xorw %dx, %dx               # the code read so far
    xorw %bp, %bp               # the first code of the current length
    xorw %di, %di               # index of its first symbol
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
    movw TREE_SYMBOLS(%di), %dx
    popw %di
    popw %bp
    call Peek
    xorl %ecx, %ecx
    ret

# MakeCodes: the records SI to SI + BX - 1 of the copy codes, whose
# first base is DX: each gives max(0, (i >> AL) - 1) extra bits (i counts
# from 0), its mask, and its base, the previous one plus its range.
# Clobbers CX, DX, SI, DI, BP.
MakeCodes:
    xorw %bp, %bp
1:  movw %bp, %di
    movb %al, %cl
    shrw %cl, %di
    decw %di
    jns 2f
    incw %di
2:  movw %di, %cx
    movb %cl, s_abExtra(%si)
    movw $1, %di
    shlw %cl, %di
    pushw %si
    addw %si, %si
    movw %dx, s_anBase(%si)
    addw %di, %dx
    decw %di
    movw %di, s_anMask(%si)
    popw %si
    incw %si
    incw %bp
    cmpw %bx, %bp
    jb 1b
    ret

# BuildTree: SI = CX code lengths (bytes), BP = the tree, AL = its table's
# bits (n). The tree: 16 counts (words, by length), the symbols (words)
# ordered by code, and the table of the codes of up to n bits: a word for
# each value of the next n bits of the stream, the symbol times 16 plus its
# code length, or 0 where a longer code starts. The table is not cleared:
# an entry that no code reaches can only be read by a faulty stream.
# Clobbers AX, CX, DX, SI, DI.
BuildTree:
    movb %al, s_bTableBits
    pushw %cx
    movb %al, %cl
    movw $2, %ax
    shlw %cl, %ax
    movw %ax, s_nTableBytes
    pushw %es
    pushw %ds
    popw %es
    movw %bp, %di
    movw $16, %cx
    xorw %ax, %ax
    rep stosw
    popw %es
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
    xorw %si, %si               # the code, its first bit lowest
    pushw %cx
4:  shrw $1, %ax
    rclw $1, %si
    loop 4b
    popw %cx
    addw %si, %si
    cmpb s_bTableBits, %cl
    ja 8f
    movw $2, %di                # fills every entry whose low bits are the code
    shlw %cl, %di
    movw %dx, %ax
    shlw $4, %ax
    orw %ax, %cx
7:  movw %cx, TREE_TABLE(%bp,%si)
    addw %di, %si
    cmpw s_nTableBytes, %si
    jb 7b
    jmp 5f
8:  movw s_nTableBytes, %ax     # a longer code: its first n bits
    subw $2, %ax
    andw %ax, %si
    movw $0, TREE_TABLE(%bp,%si)
5:  popw %si
    popw %cx
6:  incw %dx
    loop 3b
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
s_nTableBytes:
    .skip 2
s_bTableBits:
    .skip 1
    .balign 2
s_literalTree:
    .skip TREE_TABLE + (2 << LITERAL_BITS)
s_distanceTree:
    .skip TREE_TABLE + (2 << DISTANCE_BITS)
s_abLengths:
    .skip 288 + 32 + 4
# The copy codes: records 0 to 29 for the distance codes, 32 to 60 for
# the length codes (symbols 257 to 285).
s_anBase:
    .skip 2 * 61
s_anMask:
    .skip 2 * 61
s_abExtra:
    .skip 61
