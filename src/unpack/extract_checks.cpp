/*
 * Runs two checks in a fixed order: ReadChecksums fills *pck first, because CheckHeadBytes is then
 * handed it, and a failure skips the second.
 */
#include "unpack/extract_checks.h"

#include "unpack/extract.h"

int PrepareExtraction(const char* szFile, int nHandle, uint32_t ulLength, const FILEHEADER* pfh,
                      uint16_t nCount, uint32_t ulStartPos, PCHECKSUMS pck)
{
    int nStatus = ReadChecksums(szFile, nHandle, ulLength, pfh, nCount, ulStartPos, pck);
    if (nStatus == UNPACK_DONE)
        nStatus = CheckHeadBytes(szFile, nHandle, ulStartPos, pck);
    return nStatus;
}
