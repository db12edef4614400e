/*
 * Looks for the compressed-package tag in a stub, testing the length first so that no short stub
 * is overread.
 */
#include "pack/stub_tag.h"

#include "platform/platform.h"

const char g_achStubTag[STUB_TAG_SIZE] = {'K', 'X', 'D', '8'};

bool StubReadsCompressed(const unsigned char* p, uint32_t ulSize)
{
    return ulSize >= STUB_TAG_OFFSET + STUB_TAG_SIZE && p[0] == 'M' && p[1] == 'Z'
           && plat::memcmp(p + STUB_TAG_OFFSET, g_achStubTag, STUB_TAG_SIZE) == 0;
}
