/* The memory layout of a DOS program of ours, included by the scripts that
 * link one (they define __header_bytes, the bytes in front of the code in
 * the output file). Code segment: .text at offset 0, the entry's sections
 * first. Data segment, the paragraph behind the code: .rodata, .data,
 * .init_array (in the file), then .bss, the stack and the heap up to the
 * end of the segment (not in the file). The start-up code derives DS = SS
 * = ES from CS, so no relocation is needed. The stack lies below the heap,
 * so that cutting the memory block behind the heap's small blocks while a
 * command runs never cuts it off.
 *
 *   data segment:  0 (2 bytes) .rodata .data .init_array | .bss | stack | heap ... 0xFFFF
 */
/* The deepest use measured (PACKSTK.EXE) is under 900 bytes. 2 KiB keeps
 * twice that, and on top of it room for a break's clean-up, which runs on
 * the stack of the interrupted call, and for the frames of hardware
 * interrupts and of DOS calls that use the caller's stack. The CRC's table
 * of a call when the heap has no room for it (1 KiB, crc32.cpp) sits where
 * no DOS call is made and so no clean-up runs on top of it. */
__stack_size = 0x0800;                  /* bytes reserved below SP for the stack */
__heap_end = 0x10000;                   /* the heap ends with the data segment */
__data_segment_paras = 0x1000;          /* the whole 64 KiB data segment */

SECTIONS
{
    .text 0 : AT(__header_bytes)
    {
        KEEP(*(.text.crt0))
        KEEP(*(.text.crt0.checked))
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_bytes = SIZEOF(.text);
    __code_paras = __code_bytes / 16;

    .data 0 : AT(__header_bytes + __code_bytes)
    {
        /* No object at offset 0: its address would compare equal to null. */
        SHORT(0)
        __first_object = .;
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    __data_file_bytes = SIZEOF(.data);
    __data_file_paras = (__data_file_bytes + 15) / 16;
    __image_bytes = __header_bytes + __code_bytes + __data_file_bytes;

    .bss ADDR(.data) + SIZEOF(.data) (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }
    __stack_bottom = ALIGN(__bss_end, 16);
    __stack_top = __stack_bottom + __stack_size;   /* initial SP */
    __heap_start = __stack_top;
    __entry_checked = EntryChecked;                /* the end of the entry's 8086 code */

    /DISCARD/ :
    {
        *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.ctors*) *(.dtors*)
    }
}

ASSERT(__code_bytes <= 0x10000, "the code does not fit one segment")
ASSERT(__heap_start + 0x8800 <= __heap_end, "static data and stack leave too little heap")
