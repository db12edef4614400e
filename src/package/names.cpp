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
