/* Links a DOS program as it stands (the test programs): a 32-byte MZ header
 * built from the section sizes, then the code and the initialised data of
 * program_layout.ld. The uninitialised rest of the 64 KiB data segment is
 * requested through the header's minimum allocation. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

__header_bytes = 32;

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

}

INCLUDE program_layout.ld

ASSERT(__header_bytes == 32, "the MZ header must be 32 bytes")
