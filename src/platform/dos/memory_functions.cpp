// The memory functions that the compiler may call on its own (for struct
// copies and large initialisers). ES = DS, so the string instructions
// reach the data segment.
#include <stddef.h>

#include "platform/platform.h"

extern "C" {

void* memcpy(void* pDst, const void* pSrc, size_t n)
{
    void* pEnd;
    __asm__ volatile("rep movsb" : "=D"(pEnd), "+S"(pSrc), "+c"(n) : "0"(pDst) : "memory");
    return pDst;
}

void* memset(void* pDst, int c, size_t n)
{
    void* pEnd;
    __asm__ volatile("rep stosb" : "=D"(pEnd), "+c"(n) : "0"(pDst), "a"(c) : "memory");
    return pDst;
}

// Copies backwards when the target overlaps the end of the source.
void* memmove(void* pDst, const void* pSrc, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(pDst);
    const unsigned char* s = static_cast<const unsigned char*>(pSrc);
    if (d <= s || d >= s + n)
        return memcpy(pDst, pSrc, n);
    while (n-- != 0)
        d[n] = s[n];
    return pDst;
}

int memcmp(const void* p1, const void* p2, size_t n)
{
    return plat::memcmp(p1, p2, n);
}

}
