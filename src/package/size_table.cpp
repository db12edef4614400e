/*
 * Builds, recognises and checks the size table, and looks up single records in it.
 * IsCompressedTable is a quick look at record 0, while CheckSizeTable examines that record fully
 * and then the entries. OriginalSize and StorageMethod check neither the index nor the table, so
 * CheckSizeTable has to succeed first.
 */
#include "package/size_table.h"

#include "platform/platform.h"

const char g_achSizeSignature[SIZE_SIGNATURE_SIZE] = {'K', 'X', 'S', 'Z'};

namespace {

const uint32_t kMaxOriginal = 0x7FFFFFFFu;

int CheckEntry(const SIZERECORD* psr, uint32_t ulStored)
{
    if (psr->bMethod != METHOD_STORED && psr->bMethod != METHOD_DEFLATE)
        return SIZES_BAD_METHOD;
    if (psr->ulOriginal > kMaxOriginal)
        return SIZES_BAD_SIZE;
    if (psr->bMethod == METHOD_STORED)
        return psr->ulOriginal == ulStored ? SIZES_VALID : SIZES_BAD_SIZE;
    // An empty file can therefore only be stored: sizes 0 and 0 pass above but fail here.
    return ulStored != 0 && psr->ulOriginal != 0 ? SIZES_VALID : SIZES_BAD_SIZE;
}

}  // namespace

uint32_t OriginalSize(const FILEHEADER* pfh, const unsigned char* pSizes, uint16_t i)
{
    if (pSizes == nullptr)
        return pfh[i].ulSize;
    // Record 0 has no entry; i - 1 would index before the first one.
    return i == 0 ? 0 : SizeRecords(pSizes)[i - 1].ulOriginal;
}

uint8_t StorageMethod(const unsigned char* pSizes, uint16_t i)
{
    return pSizes == nullptr || i == 0 ? static_cast<uint8_t>(METHOD_STORED) : SizeRecords(pSizes)[i - 1].bMethod;
}

bool IsCompressedTable(const FILEHEADER* pfh, uint16_t nCount)
{
    return nCount != 0 && pfh[0].szFileName[0] == '\0' && pfh[0].ft == ft_SizeTable;
}

void MakeSizeTableRecord(PFILEHEADER pfh, uint16_t nFiles)
{
    // Clears the whole name, since CheckSizeTable wants all 13 bytes NUL.
    plat::memset(pfh, 0, sizeof *pfh);
    pfh->ft = ft_SizeTable;
    pfh->ulSize = SizeTableBytes(nFiles);
}

int CheckSizeTable(const FILEHEADER* pfh, uint16_t nCount, const unsigned char* p, uint16_t* pnRecord)
{
    *pnRecord = 0;
    if (nCount == 0)
        return SIZES_BAD_RECORD;
    for (uint16_t i = 0; i < FILE_NAME_SIZE; ++i)
        if (pfh[0].szFileName[i] != '\0')
            return SIZES_BAD_RECORD;
    // nCount includes record 0: 3 records mean 2 files and a size of 4 + 5 * 2 = 14.
    if (pfh[0].ft != ft_SizeTable
        || pfh[0].ulSize != SizeTableBytes(static_cast<uint16_t>(nCount - 1)))
        return SIZES_BAD_RECORD;
    // With p null the length can be checked before the table itself is read.
    if (p == nullptr)
        return SIZES_VALID;
    if (plat::memcmp(p, g_achSizeSignature, SIZE_SIGNATURE_SIZE) != 0)
        return SIZES_BAD_SIGNATURE;
    const SIZERECORD* psr = SizeRecords(p);
    for (uint16_t i = 1; i < nCount; ++i) {
        int rc = CheckEntry(&psr[i - 1], pfh[i].ulSize);
        if (rc != SIZES_VALID) {
            *pnRecord = i;
            return rc;
        }
    }
    return SIZES_VALID;
}
