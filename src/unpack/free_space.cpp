/*
 * Works out in whole allocation units what the files and their directory entries will take, and
 * compares it with what the drive has free. CheckFreeSpace gets the drive's figures, tests the
 * count of free entries first, then adds the results of SpaceNeeded and EntrySpaceNeeded. Sums
 * stay at kMax instead of wrapping round to a small figure.
 */
#include "unpack/free_space.h"

#include "package/size_table.h"
#include "platform/platform.h"
#include "unpack/unpack_result.h"

namespace {

const uint32_t kMax = 0xFFFFFFFFu;

// ulBytes rounded up to whole units of ulUnit (at least 1); kMax past 32 bits.
uint32_t RoundUp(uint32_t ulBytes, uint32_t ulUnit)
{
    uint32_t ulPart = ulBytes % ulUnit;
    if (ulPart == 0)
        return ulBytes;
    // The limit is tested by subtraction, before an addition that could wrap. 1000 bytes in units
    // of 512 leave a part of 488, so 24 are added, giving 1024.
    return ulBytes > kMax - (ulUnit - ulPart) ? kMax : ulBytes + (ulUnit - ulPart);
}

uint32_t AddCapped(uint32_t ul1, uint32_t ul2)
{
    return ul1 > kMax - ul2 ? kMax : ul1 + ul2;
}

uint16_t FilesWritten(const FILEHEADER* pfh, uint16_t nCount)
{
    uint16_t n = 0;
    for (uint16_t i = 0; i < nCount; ++i)
        if (IsWrittenFile(&pfh[i]))
            ++n;
    return n;
}

}  // namespace

uint32_t SpaceNeeded(const FILEHEADER* pfh, uint16_t nCount, uint32_t ulCluster, const unsigned char* pSizes)
{
    // RoundUp divides by the unit, so an unknown cluster of 0 must become 1, which leaves sizes
    // unrounded.
    uint32_t ulUnit = ulCluster == 0 ? 1 : ulCluster;
    uint32_t ulTotal = 0;
    for (uint16_t i = 0; i < nCount; ++i)
        ulTotal = AddCapped(ulTotal, RoundUp(OriginalSize(pfh, pSizes, i), ulUnit));
    return ulTotal;
}

uint32_t EntrySpaceNeeded(uint16_t nFiles, uint16_t nToMake, int bFixed, uint32_t ulCluster)
{
    uint32_t ulUnit = ulCluster == 0 ? 1 : ulCluster;
    uint32_t ulEntries = nFiles;
    uint32_t ulTotal = 0;
    if (nToMake != 0) {
        // A unit for the entry in the parent unless its entries are fixed,
        // and one for each level above the deepest; the deepest is new, so
        // it grows and holds "." and ".." too.
        for (uint16_t i = bFixed ? 1 : 0; i < nToMake; ++i)
            ulTotal = AddCapped(ulTotal, ulUnit);
        // Only the existing parent can be fixed, so the new level's entries count. With bFixed, 2
        // levels, 10 files and 2048-byte units: one unit from the loop, then 12 entries (384
        // bytes) rounded up to another, 4096 in all.
        bFixed = 0;
        ulEntries += 2;
    }
    return bFixed ? ulTotal : AddCapped(ulTotal, RoundUp(ulEntries * DIRECTORY_ENTRY_SIZE, ulUnit));
}

int CheckFreeSpace(const char* szDir, uint16_t nToMake, const FILEHEADER* pfh, uint16_t nCount,
                   const unsigned char* pSizes)
{
    uint32_t ulFree = 0;
    uint32_t ulCluster = 0;
    if (plat::diskfree(szDir, &ulFree, &ulCluster) != 0)
        return UNPACK_DONE;
    uint16_t nFiles = FilesWritten(pfh, nCount);
    int32_t lFreeEntries = plat::freeentries(szDir);
    int bFixed = lFreeEntries != plat::DIRECTORY_GROWS ? 1 : 0;
    // With levels to make, szDir itself gains just the topmost new one; the files' entries go into
    // the deepest.
    uint32_t ulEntries = nToMake == 0 ? nFiles : 1;
    if (bFixed && ulEntries > static_cast<uint32_t>(lFreeEntries)) {
        plat::eprintf("not enough free entries in the directory \"%s\": the files need %lu, %ld are free\n", szDir,
                      static_cast<unsigned long>(ulEntries), static_cast<long>(lFreeEntries));
        return UNPACK_NO_SPACE;
    }
    uint32_t ulNeeded = AddCapped(SpaceNeeded(pfh, nCount, ulCluster, pSizes),
                                  EntrySpaceNeeded(nFiles, nToMake, bFixed, ulCluster));
    if (ulNeeded > ulFree) {
        plat::eprintf("not enough free space for the files under \"%s\": they need %lu bytes,"
                      " %lu bytes are free\n",
                      szDir, static_cast<unsigned long>(ulNeeded), static_cast<unsigned long>(ulFree));
        return UNPACK_NO_SPACE;
    }
    return UNPACK_DONE;
}
