# The checked start of PACK.EXE as it lies on disk: the program's memory
# image (program_image.ld) follows this code as a raw deflate stream.
# Reached from the machine checks (machine_check.S) with BX = the PSP and
# CS = the load segment, where DOS put this code and the stream. It copies
# both to the top of the program's memory block, expands the image from
# there to the load segment, and continues at the image's EntryChecked
# (offset 0) with BX = the PSP, as if DOS had loaded the image itself.
#
# Inflater registers: DS = SS = the copy (the stream at PackedData, the
# work area), ES:DI = the output, EBX = the position in the stream in bits
# (bit 0 of a byte first), FS and GS = the segments of the tables of the
# current block's codes, above the image. The upper halves of EDI, ESI and
# EBP stay 0, so that they can index with 32-bit addressing. The stream is
# our own build's, so it is not checked for faults.
#undef i386  /* a predefined macro of the preprocessor, here an architecture name */
    .code16
    .arch i386
    .section .text.crt0.checked, "ax"

TREE_SYMBOLS = 32
TREE_SEGMENT = 32 + 2 * 288     # the segment of the tree's table
TREE_ENTRIES = TREE_SEGMENT + 2 # its symbols' entries (s_aulSymbolEntry)
LITERAL_BITS = 11               # the table bits of each tree (BuildTree)
DISTANCE_BITS = 10
LENGTH_BITS = 7                 # code-length codes have at most 7 bits
LITERAL_TABLE_PARAS = (4 << LITERAL_BITS) / 16
DISTANCE_SYMBOLS = 288          # where the distances' entries start
    .globl __code_table_paras
__code_table_paras = LITERAL_TABLE_PARAS + (4 << DISTANCE_BITS) / 16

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

# The tables of the codes, above the image: FS = the literal and length
# code's, GS = the distance code's.
Expand:
    pushw %cs
    popw %ds
    pushw %ds
    popw %es
    addw $__image_paras, %ax
    movw %ax, %fs
    movw %ax, s_literalTree+TREE_SEGMENT
    addw $LITERAL_TABLE_PARAS, %ax
    movw %ax, %gs
    movw %ax, s_distanceTree+TREE_SEGMENT
    movw $s_aulSymbolEntry, s_literalTree+TREE_ENTRIES
    movw $s_aulSymbolEntry+4*DISTANCE_SYMBOLS, s_distanceTree+TREE_ENTRIES
    xorl %eax, %eax             # the masks of 0 to 15 extra bits
    movw $s_anMask, %di
    movw $16, %cx
1:  stosw
    stc
    rclw $1, %ax
    loop 1b
    xorw %ax, %ax
    movw $s_aulSymbolEntry, %di # literals 0 to 255
2:  stosl
    incb %ah
    jnz 2b
    movw $BlockDone, %ax        # 256, the block's end
    shll $16, %eax
    stosl
    movw $Distance, %ax         # 257 to 264: lengths 3 to 10, no extra bits
    shll $16, %eax
    movb $3, %ah
    movb $8, %cl
3:  stosl
    incb %ah
    loop 3b
    movw $LengthExtra, %ax      # 265 to 287: the length code's number
    shll $16, %eax
    movb $8, %ah
    movb $23, %cl
4:  stosl
    incb %ah
    loop 4b
    movw $1, %dx                # distances 1 to 32768
    movw $30, %bx
    movb $1, %al
    call MakeCodes
    movw $s_aulLengthCode, %di  # lengths 3 to 258
    movw $3, %dx
    movw $29, %bx
    movb $2, %al
    call MakeCodes
    movl $-258 << 16, s_aulLengthCode+4*28  # 258 has a code of its own, no extra bits
    popw %es
    xorl %edi, %edi
    xorl %ebx, %ebx
    xorl %ecx, %ecx
    xorl %esi, %esi
    xorl %ebp, %ebp
    call Inflate
    popw %bx
    pushw %es
    pushw $0
    lret

# Inflate: expands the stream's blocks until the last one. Each block
# brings its own codes (deflate_image makes sure of it): counts,
# code-length code, then the lengths of both codes, read with it.
Inflate:
    movb $3, %cl
    call Bits
    pushw %ax                   # bit 0: the last block
    pushw %di                   # the output position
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
3:  call Peek                   # the next code-length symbol
    movw %ax, %si
    andw $(1 << LENGTH_BITS) - 1, %si
    movl %fs:(,%esi,4), %edx
    movb %dl, %cl
    addl %ecx, %ebx
    movzbw %dh, %ax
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

# The block's literals and copies up to its end code. Each symbol is
# looked up with the stream's next bits in EAX (at least 25 of them) in
# its table, whose entry (BuildTree) gives the code's length in DL and,
# for a literal, the byte in DH and 0 in the high word, which is stored
# before it is known to be a literal; for any other symbol the high word is
# where it is handled, with BP = DH. A literal's code leaves at least 14
# bits in EAX: a second symbol. ECX stays below 256 throughout, so that CL
# can be added to EBX.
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
    movl %fs:(,%esi,4), %edx
    movb %dl, %cl
    addl %ecx, %ebx
    movb %dh, %es:(%di)
    cmpl $0x10000, %edx
    jae NotLiteral
    incw %di
    shrl %cl, %eax
    movw %ax, %si
    andw $(1 << LITERAL_BITS) - 1, %si
    movl %fs:(,%esi,4), %edx
    movb %dl, %cl
    addl %ecx, %ebx
    movb %dh, %es:(%di)
    cmpl $0x10000, %edx
    jae NotLiteral
    incw %di
    jmp NextSymbol
NotLiteral:
    movzbl %dh, %ebp
    shrl $16, %edx
    jmp *%dx

# A code longer than the table's bits: its symbol's entry, with nothing
# more to take.
LongLiteral:
    movw $s_literalTree, %si
    call LongCode
    movl s_aulSymbolEntry(,%edx,4), %edx
    movb %dh, %es:(%di)
    cmpl $0x10000, %edx
    jae NotLiteral
    incw %di
    jmp NextSymbol

# A length with extra bits: BP = its code's number (s_aulLengthCode).
LengthExtra:
    call Peek
    movl s_aulLengthCode(,%ebp,4), %edx
    movb %dh, %cl
    addl %ecx, %ebx
    andw s_anMask(,%ecx,2), %ax
    shrl $16, %edx
    subw %dx, %ax
    movw %ax, %bp
    # falls through

# A copy of BP bytes: its distance's code, whose entry gives the code's
# length in DL (0 for a code longer than the table's bits), its extra bits
# in DH and its base, negated, in the high word.
Distance:
    movl %ebx, %esi
    shrl $3, %esi
    movl PackedData(%si), %eax
    movb %bl, %cl
    andb $7, %cl
    shrl %cl, %eax
    movw %ax, %si
    andw $(1 << DISTANCE_BITS) - 1, %si
    movl %gs:(,%esi,4), %edx
    movb %dl, %cl
    jcxz LongDistance
DistanceCode:
    shrl %cl, %eax
    addl %ecx, %ebx
    movb %dh, %cl
    addl %ecx, %ebx
    andw s_anMask(,%ecx,2), %ax
    sarl $16, %edx
    leaw (%edi,%edx), %si       # DI less the base
    subw %ax, %si               # and less the extra bits: the source
    movw %bp, %cx
    rep movsb %es:(%si), %es:(%di)
    jmp NextSymbol
LongDistance:
    movw $s_distanceTree, %si
    call LongCode
    movl s_aulSymbolEntry+4*DISTANCE_SYMBOLS(,%edx,4), %edx
    jmp DistanceCode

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

# LongCode: SI = a tree, its code at the stream's current bit longer than
# its table's bits -> EDX = its symbol, taken, one bit at a time through the
# count of each length; EAX = the stream behind it (Peek), ECX = 0. Keeps
# SI, DI, BP.
LongCode:
    pushw %bp
    pushw %di
    pushw %si
    call Peek
    xorl %edx, %edx             # the code read so far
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

# MakeCodes: the BX records at DI (ES = DS) of the copy codes, whose first
# base is DX: each gives max(0, (i >> AL) - 1) extra bits (i counts from
# 0) in its second byte and its base, the previous one plus its range,
# negated in its high word. Clobbers CX, DX, SI, DI, BP.
MakeCodes:
    xorw %bp, %bp
1:  movw %bp, %si
    movb %al, %cl
    shrw %cl, %si
    decw %si
    jns 2f
    incw %si
2:  movw %si, %cx
    pushw %ax
    movw %dx, %ax
    negw %ax
    shll $16, %eax
    movb %cl, %ah
    stosl
    popw %ax
    movw $1, %si
    shlw %cl, %si
    addw %si, %dx
    incw %bp
    cmpw %bx, %bp
    jb 1b
    ret

# BuildTree: SI = CX code lengths (bytes), BP = the tree, AL = its table's
# bits (n). The tree: 16 counts (words, by length), the symbols (words)
# ordered by code, and the segment of its table: a dword for each value of
# the stream's next n bits, the entry of the symbol whose code they start
# (TREE_ENTRIES) with the code's length in its low byte, or LongLiteral's
# where a longer code starts. The table grows a bit at a time: its copy
# behind itself holds the shorter codes, and the codes of the new length
# go in at their bit-reversed values. Keeps EBX; clobbers EAX, CX, EDX,
# SI, DI, BP.
BuildTree:
    pushl %ebx
    pushw %es
    movb %al, s_bTableBits
    pushw %ds
    popw %es
    movw %bp, %di
    pushw %cx
    movw $16, %cx
    xorw %ax, %ax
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
    movw $2, %di
2:  movw %ax, s_anOffsets(%di)
    addw (%bp,%di), %ax
    addw $2, %di
    cmpw $32, %di
    jb 2b
    movzwl %bp, %ebp
    xorw %dx, %dx               # the symbol
3:  movzbw (%si), %di
    incw %si
    testw %di, %di
    jz 4f
    addw %di, %di
    movzwl s_anOffsets(%di), %ebx
    incw s_anOffsets(%di)
    movw %dx, TREE_SYMBOLS(%ebp,%ebx,2)
4:  incw %dx
    loop 3b
    movzwl TREE_ENTRIES(%bp), %ebx
    movw TREE_SEGMENT(%bp), %es
    leaw TREE_SYMBOLS(%bp), %si
    movw %si, s_pNextSymbol
    movw $0, s_nReversed
    movb $1, s_bLength
    movw $LongLiteral, %ax
    shll $16, %eax
    xorw %di, %di
    stosl                       # a table of 0 bits: a longer code
5:  addw $2, %bp                # DI = the table's bytes so far
    movw %di, %cx
    shrw $2, %cx
    xorw %si, %si
    rep movsl %es:(%si), %es:(%di)
    movw (%bp), %cx             # the codes of this length
    jcxz 8f
    pushw %di
    movw s_pNextSymbol, %si
    movw s_nReversed, %di       # the next code, bit-reversed, times 4
    xorl %eax, %eax
6:  lodsw
    movl (%ebx,%eax,4), %edx
    movb s_bLength, %dl
    movl %edx, %es:(%di)
    movzbw %dl, %ax             # the reversed code plus 1: from its top
    incw %ax                    # bit (the length's, times 4) down, each
7:  btcw %ax, %di               # 1 becomes 0 up to the first 0
    decw %ax
    jc 7b
    loop 6b
    movw %si, s_pNextSymbol
    movw %di, s_nReversed
    popw %di
8:  incb s_bLength
    movb s_bLength, %al
    cmpb s_bTableBits, %al
    jbe 5b
    popw %es
    popl %ebx
    ret

# The order in which a block gives the lengths of the code-length code.
s_abOrder:
    .byte 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15

    .section .packed, "a"
    .globl PackedData
PackedData:
    .incbin "PACK.DFL"

    .section .bss.expanding_entry, "aw", @nobits
    .balign 4
# Each symbol's table entry less its code's length: literals and
# code-length symbols 0 to 255, the end and the lengths 256 to 287, the
# distances from DISTANCE_SYMBOLS on (MakeCodes's records).
s_aulSymbolEntry:
    .skip 4 * (DISTANCE_SYMBOLS + 30)
# The length codes' records (MakeCodes), for the lengths with extra bits.
s_aulLengthCode:
    .skip 4 * 29
s_anMask:                       # (1 << n) - 1 for n extra bits
    .skip 2 * 16
s_nLiterals:
    .skip 2
s_nDistances:
    .skip 2
s_anOffsets:
    .skip 32
s_pNextSymbol:
    .skip 2
s_nReversed:
    .skip 2
s_bTableBits:
    .skip 1
s_bLength:
    .skip 1
s_literalTree:
    .skip TREE_ENTRIES + 2
s_distanceTree:
    .skip TREE_ENTRIES + 2
s_abLengths:
    .skip 288 + 32 + 4
