/* Links PACK.EXE as it lies on disk: a 32-byte MZ header, the machine
 * checks and the expanding entry (expanding_entry.S), then the program's
 * image as a raw deflate stream. The assignments of deflate_image
 * (__image_bytes, __image_total_paras) come in a script of their own.
 * DOS loads only this much; the header's minimum allocation gives the
 * room of the expanded program (its code and 64 KiB data segment). The
 * entry's work area (.bss, stack) follows the stream, so that it moves
 * with it: the entry copies itself and the stream to the top of the memory
 * block before it expands the image into the bottom.
 *
 *   load segment:  0 entry code | stream | .bss | stack   (the copy: same offsets)
 *
 * While it expands, the entry keeps the tables of the codes in the
 * paragraphs behind the image (__code_table_paras of them).
 */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

__header_bytes = 32;
__work_stack_size = 0x100;

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                                   /* "MZ" */
        SHORT(__file_bytes % 512)                       /* bytes used in the last page, 0 = all */
        SHORT((__file_bytes + 511) / 512)               /* pages of 512 bytes, the last one partial */
        SHORT(0)                                        /* relocation entries */
        SHORT(__header_bytes / 16)                      /* header size in paragraphs */
        SHORT(__image_total_paras - __load_paras)       /* minimum paragraphs beyond the load */
        SHORT(0xFFFF)                                   /* maximum: DOS gives what is free; start-up shrinks */
        SHORT(0)                                        /* SS, relative to the load segment */
        SHORT(__work_top)                               /* SP */
        SHORT(0)                                        /* checksum, unused */
        SHORT(_start)                                   /* IP */
        SHORT(0)                                        /* CS, relative to the load segment */
        SHORT(0x1C)                                     /* offset of the (empty) relocation table */
        SHORT(0)                                        /* overlay number */
        BYTE(0x4B) BYTE(0x58) BYTE(0x44) BYTE(0x38)     /* "KXD8": reads compressed packages (pack's
                                                           stub test); the empty relocation table
                                                           leaves these bytes to us */
    }

    .text 0 : AT(__header_bytes)
    {
        KEEP(*(.text.crt0))
        KEEP(*(.text.crt0.checked))
        *(.text .text.*)
        KEEP(*(.packed))
    }
    __load_bytes = SIZEOF(.text);
    __load_paras = (__load_bytes + 15) / 16;
    __load_dwords = (__load_bytes + 3) / 4;                /* what the entry copies */
    __file_bytes = __header_bytes + __load_bytes;

    .bss ALIGN(ADDR(.text) + SIZEOF(.text), 2) (NOLOAD) :
    {
        *(.bss .bss.*)
    }
    __work_top = ALIGN(ADDR(.bss) + SIZEOF(.bss) + __work_stack_size, 16);
    __work_paras = __work_top / 16;
    __image_paras = (__image_bytes + 15) / 16;     /* the code tables follow the image */
    __packed_data = PackedData;                    /* where the stream starts */
    __entry_checked = EntryChecked;                /* the end of the entry's 8086 code */

    /DISCARD/ :
    {
        *(.comment) *(.note*) *(.eh_frame*) *(.data*) *(.rodata*)
    }
}

ASSERT(__header_bytes == 32, "the MZ header must be 32 bytes")
ASSERT(__work_top <= 0x10000, "the entry's work area does not fit one segment")
ASSERT(__image_bytes + __work_paras * 16 <= __image_total_paras * 16,
       "the expanded image would reach the copy that it is expanded from")
ASSERT(__image_paras + __code_table_paras + __work_paras <= __image_total_paras,
       "the entry's code tables above the image would reach the copy")
ASSERT(__load_paras + __work_paras <= __image_total_paras - __work_paras,
       "the copy at the top of the block would overlap the loaded entry")
