#include "unpack/test_mode.h"

#include "MAINUNIT/exit_status.h"
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/package_loader.h"
#include "unpack/trailer_reader.h"

namespace {

// CRC-32 of the next ulSize payload bytes, read through g_buf; 0, or -1
// when a read fails or the file ends early.
int SumNext(int nHandle, uint32_t ulSize, uint32_t* pulCrc)
{
    uint32_t ulCrc = 0;
    while (ulSize != 0) {
        uint32_t ulMax = TRANSFER_SIZE;
        uint16_t unWant = static_cast<uint16_t>(ulSize < ulMax ? ulSize : ulMax);
        int nRead = plat::read(nHandle, g_buf, unWant);
        if (nRead <= 0)
            return -1;
        ulCrc = plat::crc32(ulCrc, g_buf, static_cast<uint16_t>(nRead));
        ulSize -= static_cast<uint32_t>(nRead);
    }
    *pulCrc = ulCrc;
    return 0;
}

// Reads the head (checked against its CRC when there are checksums), then
// every file; *pbHead is 1 for a damaged head, *pnDamaged the first damaged
// file or nCount. EXIT_DONE or EXIT_IO_ERROR.
int CheckAll(const char* szFile, const LOADEDPACKAGE* p, int* pbHead, uint16_t* pnDamaged)
{
    int rc = CheckHead(p->nHandle, p->ulPayloadStart, p->ulHeadCrc);
    if (rc == HEAD_READ_ERROR) {
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return EXIT_IO_ERROR;
    }
    *pbHead = p->bChecksums && rc == HEAD_DAMAGED;
    *pnDamaged = p->nCount;
    for (uint16_t i = 0; i < p->nCount; ++i) {
        const FILEHEADER* pfh = &p->pfh[i];
        uint32_t ulCrc = 0;
        if (SumNext(p->nHandle, pfh->ulSize, &ulCrc) != 0) {
            plat::eprintf("cannot read the contents of \"%s\" from the package\n", pfh->szFileName);
            return EXIT_IO_ERROR;
        }
        const char* szVerdict = "not checked: no checksums";
        if (p->bChecksums)
            szVerdict = ulCrc == p->pulFileCrc[i] ? "ok" : "damaged";
        if (p->bChecksums && ulCrc != p->pulFileCrc[i] && *pnDamaged == p->nCount)
            *pnDamaged = i;
        plat::printf("file \"%s\" %lu bytes: %s\n", pfh->szFileName,
                     static_cast<unsigned long>(pfh->ulSize), szVerdict);
    }
    return EXIT_DONE;
}

}  // namespace

int TestPackage(const char* szFile)
{
    LOADEDPACKAGE pkg;
    int nStatus = LoadPackage(szFile, &pkg);
    if (nStatus != EXIT_DONE)
        return nStatus;
    int bHead = 0;
    uint16_t nDamaged = 0;
    nStatus = CheckAll(szFile, &pkg, &bHead, &nDamaged);
    if (nStatus == EXIT_DONE && bHead) {
        plat::eprintf("\"%s\" is damaged: the checksum of its head does not match\n", szFile);
        nStatus = EXIT_DAMAGED;
    } else if (nStatus == EXIT_DONE && nDamaged < pkg.nCount) {
        plat::eprintf("\"%s\" is damaged: its checksum does not match\n",
                      pkg.pfh[nDamaged].szFileName);
        nStatus = EXIT_DAMAGED;
    }
    UnloadPackage(&pkg);
    return nStatus;
}
