// The tag by which a stub says that it reads compressed packages: 4 bytes
// at offset 1Ch of its MZ header, where the DOS build's linker script puts
// them (the relocation table there is empty, so DOS never reads them).
#ifndef PACK_STUB_TAG_H
#define PACK_STUB_TAG_H

#include <stdint.h>

enum { STUB_TAG_OFFSET = 0x1C, STUB_TAG_SIZE = 4 };

extern const char g_achStubTag[STUB_TAG_SIZE];  // "KXD8", no NUL

// Whether the ulSize bytes of the stub at p are an MZ program with the tag.
bool StubReadsCompressed(const unsigned char* p, uint32_t ulSize);

#endif
