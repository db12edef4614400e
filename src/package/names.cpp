/*
 * Tests names byte by byte and reports the outcome as a code, without changing its input or
 * keeping state. CheckSafeName only measures its string and hands it to CheckSafeNameN, which
 * needs no NUL and so also takes an item inside a list. A check returns one code even when several
 * rules are broken, so the order of its tests decides which.
 */
#include "package/names.h"

#include "package/records.h"
#include "platform/platform.h"

int CheckFileName(const char* szName)
{
    // FILE_NAME_SIZE counts the NUL: 12 characters pass, 13 do not.
    if (plat::strlen(szName) > FILE_NAME_SIZE - 1)
        return NAME_TOO_LONG;
    if (plat::strchr(szName, '\\') != nullptr || plat::strchr(szName, '/') != nullptr
        || plat::strchr(szName, ':') != nullptr)
        return NAME_ESCAPES;
    if (plat::strcmp(szName, ".") == 0 || plat::strcmp(szName, "..") == 0)
        return NAME_ESCAPES;
    return NAME_OK;
}

namespace {

const char* const g_apszDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                     "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

// 1 when the base of the nLen bytes at p (up to the first dot, trailing
// blanks left out) is a device name, matched ignoring case.
int IsDeviceName(const char* p, size_t nLen)
{
    size_t nBase = 0;
    while (nBase < nLen && p[nBase] != '.')
        ++nBase;
    // DOS pads names with blanks, so "nul .txt" has to shrink from 4 characters to 3 to match NUL.
    while (nBase > 0 && p[nBase - 1] == ' ')
        --nBase;
    for (const char* szDevice : g_apszDevices) {
        size_t i = 0;
        for (; i < nBase && szDevice[i] != '\0'; ++i) {
            char c = p[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c != szDevice[i])
                break;
        }
        // Both must end together: COM stops at i = 3 before the digit, COM10 at i = 4 with nBase
        // 5, and neither matches.
        if (i == nBase && szDevice[i] == '\0')
            return 1;
    }
    return 0;
}

int AllDots(const char* p, size_t nLen, size_t nDots)
{
    if (nLen != nDots)
        return 0;
    for (size_t i = 0; i < nLen; ++i)
        if (p[i] != '.')
            return 0;
    return 1;
}

}  // namespace

int CheckSafeNameN(const char* p, size_t nLen)
{
    if (AllDots(p, nLen, 1) || AllDots(p, nLen, 2))
        return NAME_ESCAPES;
    int nWildcard = 0;
    for (size_t i = 0; i < nLen; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\\' || c == '/' || c == ':')
            return NAME_ESCAPES;
        if (c < 0x20 || c == 0x7F)
            return NAME_CONTROL;
        if (c == '*' || c == '?')
            nWildcard = 1;
    }
    if (nWildcard)
        return NAME_WILDCARD;
    if (IsDeviceName(p, nLen))
        return NAME_DEVICE;
    return NAME_OK;
}

int CheckSafeName(const char* szName)
{
    return CheckSafeNameN(szName, plat::strlen(szName));
}

int FieldIsTerminated(const char* sz, size_t nWidth)
{
    for (size_t i = 0; i < nWidth; ++i)
        if (sz[i] == '\0')
            return 1;
    return 0;
}

int NamesMatch(const char* sz1, const char* sz2)
{
    for (;; ++sz1, ++sz2) {
        char c1 = (*sz1 >= 'a' && *sz1 <= 'z') ? static_cast<char>(*sz1 - 'a' + 'A') : *sz1;
        char c2 = (*sz2 >= 'a' && *sz2 <= 'z') ? static_cast<char>(*sz2 - 'a' + 'A') : *sz2;
        if (c1 != c2)
            return 0;
        // The NULs are compared too, so a name that is only the start of the other differs there
        // and neither pointer runs past its end.
        if (c1 == '\0')
            return 1;
    }
}
