#include "package/names.h"

#include "package/records.h"
#include "platform/platform.h"

namespace {

// Names DOS takes for its devices in any directory, whatever the extension.
const char* const kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                    "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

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

// The base (before the first dot) with DOS's padding blanks dropped, equal
// to szDevice but for the case of a to z.
bool BaseIs(const char* szName, const char* szDevice)
{
    size_t nBase = 0;
    while (szName[nBase] != '\0' && szName[nBase] != '.')
        ++nBase;
    while (nBase != 0 && szName[nBase - 1] == ' ')
        --nBase;
    size_t i = 0;
    for (; i < nBase && szDevice[i] != '\0'; ++i) {
        char c = szName[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != szDevice[i])
            return false;
    }
    return i == nBase && szDevice[i] == '\0';
}

bool IsDeviceName(const char* szName)
{
    for (const char* szDevice : kDeviceNames)
        if (BaseIs(szName, szDevice))
            return true;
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
    return nExt >= 1 && nExt <= 3 && plat::strchr(pDot + 1, '.') == nullptr;
}

}  // namespace

int CheckFileName(const char* szName, int nRules)
{
    bool bStrict = nRules == NAME_RULES_STRICT;
    if (HasControl(szName))
        return NAME_CONTROL;
    if (bStrict && plat::strlen(szName) > FILE_NAME_SIZE - 1)
        return NAME_TOO_LONG;
    if (HasAny(szName, "\\/:") || plat::strcmp(szName, ".") == 0 || plat::strcmp(szName, "..") == 0)
        return NAME_ESCAPES;
    if (HasAny(szName, "*?"))
        return NAME_WILDCARD;
    if (bStrict && HasAny(szName, " \"+,;<=>[]|"))
        return NAME_BAD_CHARACTER;
    if (bStrict && !IsEightDotThree(szName))
        return NAME_NOT_8_3;
    if (IsDeviceName(szName))
        return NAME_DEVICE;
    return NAME_OK;
}

int CheckNameList(const char* szList, int nRules, char* szItem, size_t nItemSize)
{
    while (*szList != '\0') {
        size_t nLength = 0;
        while (szList[nLength] != '\0' && szList[nLength] != ',')
            ++nLength;
        if (nLength != 0) {
            size_t nCopy = nLength < nItemSize ? nLength : nItemSize - 1;
            plat::memcpy(szItem, szList, nCopy);
            szItem[nCopy] = '\0';
            int rc = nCopy == nLength ? CheckFileName(szItem, nRules) : NAME_TOO_LONG;
            if (rc != NAME_OK)
                return rc;
        }
        szList += nLength;
        if (*szList == ',')
            ++szList;
    }
    return NAME_OK;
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
        if (c1 == '\0')
            return 1;
    }
}
