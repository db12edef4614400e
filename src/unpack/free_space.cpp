#include "unpack/free_space.h"

#include "platform/platform.h"
#include "unpack/extract.h"

uint32_t SpaceNeeded(const FILEHEADER* pfh, uint16_t nCount, uint32_t ulCluster)
{
    const uint32_t ulMax = 0xFFFFFFFFu;
    uint32_t ulUnit = ulCluster == 0 ? 1 : ulCluster;
    uint32_t ulTotal = 0;
    for (uint16_t i = 0; i < nCount; ++i) {
        uint32_t ulSize = pfh[i].ulSize;
        uint32_t ulPart = ulSize % ulUnit;
        uint32_t ulRounded = ulPart == 0 ? ulSize : ulSize + (ulUnit - ulPart);
        if (ulRounded < ulSize || ulTotal > ulMax - ulRounded)
            return ulMax;
        ulTotal += ulRounded;
    }
    return ulTotal;
}

int CheckFreeSpace(const char* szTargetPath, const FILEHEADER* pfh, uint16_t nCount)
{
    size_t nDir = 0;
    for (size_t i = 0; szTargetPath[i] != '\0'; ++i) {
        char ch = szTargetPath[i];
        if (ch == '\\' || ch == '/' || ch == ':')
            nDir = i + 1;
    }
    char* szDir = static_cast<char*>(plat::malloc(nDir + 1));
    if (szDir == nullptr) {
        plat::eprintf("not enough memory to look at the target drive\n");
        return UNPACK_NO_MEMORY;
    }
    plat::memcpy(szDir, szTargetPath, nDir);
    szDir[nDir] = '\0';
    uint32_t ulFree = 0;
    uint32_t ulCluster = 0;
    int nStatus = UNPACK_DONE;
    if (plat::diskfree(szDir, &ulFree, &ulCluster) == 0) {
        uint32_t ulNeeded = SpaceNeeded(pfh, nCount, ulCluster);
        if (ulNeeded > ulFree) {
            plat::eprintf("not enough free space for the files under \"%s\": they need %lu bytes,"
                          " %lu bytes are free\n",
                          szTargetPath, static_cast<unsigned long>(ulNeeded),
                          static_cast<unsigned long>(ulFree));
            nStatus = UNPACK_NO_SPACE;
        }
    }
    plat::free(szDir);
    return nStatus;
}
