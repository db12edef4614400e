// String and memory functions shared by every backend; freestanding.
#include "platform/platform.h"

namespace plat {

size_t strlen(const char* sz)
{
    size_t n = 0;
    while (sz[n] != '\0')
        ++n;
    return n;
}

char* strcpy(char* szDst, const char* szSrc)
{
    char* p = szDst;
    while ((*p++ = *szSrc++) != '\0') {
    }
    return szDst;
}

char* strcat(char* szDst, const char* szSrc)
{
    // The first byte copied replaces the NUL of szDst, which needs room for both strings and one
    // NUL.
    strcpy(szDst + strlen(szDst), szSrc);
    return szDst;
}

int strcmp(const char* sz1, const char* sz2)
{
    // Unsigned bytes make 80h and above sort after ASCII, whether or not plain char is signed.
    const unsigned char* p1 = reinterpret_cast<const unsigned char*>(sz1);
    const unsigned char* p2 = reinterpret_cast<const unsigned char*>(sz2);
    while (*p1 != 0 && *p1 == *p2) {
        ++p1;
        ++p2;
    }
    return *p1 - *p2;
}

char* strchr(const char* sz, int c)
{
    for (;; ++sz) {
        // Tested before the end of the string, so that c = 0 finds the NUL itself.
        if (*sz == static_cast<char>(c))
            return const_cast<char*>(sz);
        if (*sz == '\0')
            return nullptr;
    }
}

char* strstr(const char* szHay, const char* szNeedle)
{
    size_t nNeedle = strlen(szNeedle);
    for (; *szHay != '\0' || nNeedle == 0; ++szHay) {
        // An empty needle matches at once, as zero bytes compare equal. Near the end of szHay,
        // memcmp stops at the NUL, which differs from every needle byte, and so reads nothing
        // behind it.
        if (memcmp(szHay, szNeedle, nNeedle) == 0)
            return const_cast<char*>(szHay);
        if (*szHay == '\0')
            break;
    }
    return nullptr;
}

char upcase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isletter(char c)
{
    return upcase(c) >= 'A' && upcase(c) <= 'Z';
}

char* strupr(char* sz)
{
    for (char* p = sz; *p != '\0'; ++p)
        *p = upcase(*p);
    return sz;
}

void* memcpy(void* pDst, const void* pSrc, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(pDst);
    const unsigned char* s = static_cast<const unsigned char*>(pSrc);
    // Copies upward, so a pDst inside the source range would overwrite bytes not yet copied.
    while (n-- != 0)
        *d++ = *s++;
    return pDst;
}

void* memset(void* pDst, int c, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(pDst);
    while (n-- != 0)
        *d++ = static_cast<unsigned char>(c);
    return pDst;
}

int memcmp(const void* p1, const void* p2, size_t n)
{
    const unsigned char* a = static_cast<const unsigned char*>(p1);
    const unsigned char* b = static_cast<const unsigned char*>(p2);
    for (; n != 0; --n, ++a, ++b)
        if (*a != *b)
            return *a - *b;
    return 0;
}

}  // namespace plat
