/* Links PACK.EXE: a 32-byte MZ header built from the section sizes, the code
 * segment (.text at offset 0) and the initialised part of the data segment
 * (.rodata, .data, .init_array at offset 0). The data segment starts at the
 * paragraph behind the code; the start-up code derives DS = SS = ES from CS,
 * so the header needs no relocations. The uninitialised rest of the 64 KiB
 * data segment (.bss, stack, heap) is requested through the header's minimum
 * allocation and is not part of the file. The stack lies below the heap, so
 * that cutting the memory block behind the heap's small blocks while a
 * command runs never cuts it off.
 *
 *   data segment:  0 .rodata .data .init_array | .bss | stack | heap ... 0xFFFF
 */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

__stack_size = 0x1200;                  /* bytes reserved below SP for the stack */
__heap_end = 0x10000;                   /* the heap ends with the data segment */
__header_bytes = 32;
__data_segment_paras = 0x1000;          /* the whole 64 KiB data segment */

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                                   /* "MZ" */
        SHORT(__image_bytes % 512)                      /* bytes used in the last page, 0 = all */
        SHORT((__image_bytes + 511) / 512)              /* pages of 512 bytes, the last one partial */
        SHORT(0)                                        /* relocation entries */
        SHORT(__header_bytes / 16)                      /* header size in paragraphs */
        SHORT(__data_segment_paras - __data_file_paras) /* minimum paragraphs beyond the image */
        SHORT(0xFFFF)                                   /* maximum: DOS gives what is free; start-up shrinks */
        SHORT(__code_paras)                             /* SS, relative to the load segment */
        SHORT(__stack_top)                              /* SP */
        SHORT(0)                                        /* checksum, unused */
        SHORT(_start)                                   /* IP */
        SHORT(0)                                        /* CS, relative to the load segment */
        SHORT(0x1C)                                     /* offset of the (empty) relocation table */
        SHORT(0)                                        /* overlay number */
        LONG(0)                                         /* pads the header to 32 bytes */
    }

    .text 0 : AT(__header_bytes)
    {
        KEEP(*(.text.crt0))
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_bytes = SIZEOF(.text);
    __code_paras = __code_bytes / 16;

    .data 0 : AT(__header_bytes + __code_bytes)
    {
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

ASSERT(__header_bytes == 32, "the MZ header must be 32 bytes")
ASSERT(__code_bytes <= 0x10000, "the code does not fit one segment")
ASSERT(__heap_start + 0x8800 <= __heap_end, "static data and stack leave too little heap")
