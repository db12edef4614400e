#include "package/names.h"

#include "package/records.h"
#include "platform/platform.h"

int CheckFileName(const char* szName)
{
    if (plat::strlen(szName) > FILE_NAME_SIZE - 1)
        return NAME_TOO_LONG;
    if (plat::strchr(szName, '\\') != nullptr || plat::strchr(szName, '/') != nullptr
        || plat::strchr(szName, ':') != nullptr)
        return NAME_ESCAPES;
    if (plat::strcmp(szName, ".") == 0 || plat::strcmp(szName, "..") == 0)
        return NAME_ESCAPES;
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
