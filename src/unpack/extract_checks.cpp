#include "unpack/extract_checks.h"

#include "unpack/extract.h"
#include "unpack/free_space.h"

int PrepareExtraction(const char* szFile, int nHandle, uint32_t ulLength, const char* szTargetPath,
                      const FILEHEADER* pfh, uint16_t nCount, uint32_t ulStartPos, PCHECKSUMS pck)
{
    int nStatus = ReadChecksums(szFile, nHandle, ulLength, pfh, nCount, ulStartPos, pck);
    if (nStatus == UNPACK_DONE)
        nStatus = CheckHeadBytes(szFile, nHandle, ulStartPos, pck);
    if (nStatus == UNPACK_DONE)
        nStatus = CheckFreeSpace(szTargetPath, pfh, nCount);
    return nStatus;
}
