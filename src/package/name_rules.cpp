/*
 * Judges file names by two standards and supplies the string helpers for that. CheckFileName holds
 * a name to the full DOS 8.3 form, and CheckNameList applies it to the items NextListItem finds in
 * a comma-separated list. CheckSafeNameN is looser: it refuses path characters, dot names, control
 * bytes, wildcards and devices, but accepts long or empty names. Each check returns a single
 * result, so the order of its tests decides what the caller sees when a name breaks several rules.
 */
#include "package/name_rules.h"

#include "package/records.h"
#include "platform/platform.h"

namespace {

// Names DOS takes for its devices in any directory, whatever the extension.
const char* const g_apszDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                     "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

// 1 when the base of the nLen bytes at p (up to the first dot, trailing
// blanks left out) is a device name, matched ignoring case.
int IsDeviceName(const char* p, size_t nLen)
{
    size_t nBase = 0;
    while (nBase < nLen && p[nBase] != '.')
        ++nBase;
    // Makes "con .txt" count as CON.
    while (nBase > 0 && p[nBase - 1] == ' ')
        --nBase;
    for (const char* szDevice : g_apszDevices) {
        size_t i = 0;
        // Only the name is upcased, so the table must stay in capitals.
        while (i < nBase && szDevice[i] != '\0' && plat::upcase(p[i]) == szDevice[i])
            ++i;
        // Both must end together: "CO" and "COM10" are no devices.
        if (i == nBase && szDevice[i] == '\0')
            return 1;
    }
    return 0;
}

bool HasAny(const char* sz, const char* szSet)
{
    for (; *sz != '\0'; ++sz)
        if (plat::strchr(szSet, *sz) != nullptr)
            return true;
    return false;
}

bool HasControl(const char* sz)
{
    for (; *sz != '\0'; ++sz) {
        unsigned char c = static_cast<unsigned char>(*sz);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// 1 to 8 characters, then optionally one dot and 1 to 3 characters.
bool IsEightDotThree(const char* szName)
{
    const char* pDot = plat::strchr(szName, '.');
    size_t nBase = pDot == nullptr ? plat::strlen(szName) : static_cast<size_t>(pDot - szName);
    if (nBase < 1 || nBase > 8)
        return false;
    if (pDot == nullptr)
        return true;
    size_t nExt = plat::strlen(pDot + 1);
    // The search for a second dot is needed: in "A.B.C" the text behind the first dot, "B.C", has
    // an acceptable length of 3.
    return nExt >= 1 && nExt <= 3 && plat::strchr(pDot + 1, '.') == nullptr;
}

}  // namespace

int CheckFileName(const char* szName)
{
    // A control byte first: the message for any other rule prints the name.
    if (HasControl(szName))
        return NAME_CONTROL;
    if (plat::strlen(szName) > FILE_NAME_SIZE - 1)
        return NAME_TOO_LONG;
    if (HasAny(szName, "\\/:") || plat::strcmp(szName, ".") == 0 || plat::strcmp(szName, "..") == 0)
        return NAME_ESCAPES;
    if (HasAny(szName, "*?"))
        return NAME_WILDCARD;
    if (HasAny(szName, " \"+,;<=>[]|"))
        return NAME_BAD_CHARACTER;
    if (!IsEightDotThree(szName))
        return NAME_NOT_8_3;
    if (IsDeviceName(szName, plat::strlen(szName)))
        return NAME_DEVICE;
    return NAME_OK;
}

int CheckNameList(const char* szList, char* szItem, size_t nItemSize)
{
    size_t nLength = 0;
    for (const char* p; (p = NextListItem(&szList, &nLength)) != nullptr;) {
        // A longer item is cut to leave room for the NUL, so nItemSize must not be 0. After a
        // failure szItem still holds the item for the caller's message.
        size_t nCopy = nLength < nItemSize ? nLength : nItemSize - 1;
        plat::memcpy(szItem, p, nCopy);
        szItem[nCopy] = '\0';
        int rc = nCopy == nLength ? CheckFileName(szItem) : NAME_TOO_LONG;
        if (rc != NAME_OK)
            return rc;
    }
    return NAME_OK;
}

int CheckSafeNameN(const char* p, size_t nLen)
{
    if (IsDots(p, nLen, 1) || IsDots(p, nLen, 2))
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

// Moves *pszList behind the item it returns, which is not NUL-terminated, so callers need *pnLen.
// Empty items are skipped: "A.EXE,,B.DAT" gives A.EXE with length 5, then B.DAT, then null.
const char* NextListItem(const char** pszList, size_t* pnLen)
{
    const char* p = *pszList;
    while (*p == ',')
        ++p;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ',')
        ++n;
    *pszList = p + n;
    *pnLen = n;
    return n != 0 ? p : nullptr;
}

int IsDots(const char* p, size_t nLen, size_t nDots)
{
    if (nLen != nDots)
        return 0;
    for (size_t i = 0; i < nLen; ++i)
        if (p[i] != '.')
            return 0;
    return 1;
}

int FieldIsTerminated(const char* sz, size_t nWidth)
{
    // Stops at nWidth, so a field without a NUL is not read past its end.
    for (size_t i = 0; i < nWidth; ++i)
        if (sz[i] == '\0')
            return 1;
    return 0;
}

int NamesMatch(const char* sz1, const char* sz2)
{
    for (;; ++sz1, ++sz2) {
        char c1 = plat::upcase(*sz1);
        char c2 = plat::upcase(*sz2);
        // A shorter name fails here, its NUL against a character, so neither string is read past
        // its end.
        if (c1 != c2)
            return 0;
        if (c1 == '\0')
            return 1;
    }
}
