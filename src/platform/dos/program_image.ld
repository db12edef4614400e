/* Links the memory image of PACK.EXE before it is compressed: the code and
 * the initialised data of program_layout.ld from file offset 0, no header.
 * Its first byte is EntryChecked, where the expanding entry
 * (expanding_entry.S) continues once the image is in place. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(EntryChecked)

__header_bytes = 0;

INCLUDE program_layout.ld

ASSERT(EntryChecked == 0, "the image must start with EntryChecked")
