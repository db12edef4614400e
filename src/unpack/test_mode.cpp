/*
 * Tests a package by reading it once from front to back, the head first and then the bytes of each
 * file in table order. LoadPackage supplies the handle, the tables and the stored checksums. Every
 * read starts where the one before it left the file position, so their order matters. A mismatch
 * does not stop the pass; the status is chosen after it.
 */
#include "unpack/test_mode.h"

#include "unpack/extract.h"
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/package_loader.h"
#include "unpack/trailer_reader.h"

namespace {

// Reads the head (checked against its CRC when there are checksums), then
// every file; *pbHead is 1 for a damaged head, *pnDamaged the first damaged
// file or nCount. UNPACK_DONE or UNPACK_IO_ERROR.
int CheckAll(const char* szFile, const LOADEDPACKAGE* p, int* pbHead, uint16_t* pnDamaged)
{
    // Runs even without checksums, since this read also brings the handle to the payload start.
    int rc = CheckHead(p->nHandle, p->ulPayloadStart, p->ck.ulHeadCrc);
    if (rc == HEAD_READ_ERROR) {
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return UNPACK_IO_ERROR;
    }
    *pbHead = p->ck.bChecksums && rc == HEAD_DAMAGED;
    *pnDamaged = p->nCount;
    for (uint16_t i = 0; i < p->nCount; ++i) {
        const FILEHEADER* pfh = &p->pfh[i];
        uint32_t ulCrc = 0;
        // With -1 in place of an output handle the bytes are only read and summed.
        int rcRead = CopyChunks(p->nHandle, -1, pfh->ulSize, &ulCrc);
        if (rcRead != CHUNKS_DONE) {
            plat::eprintf("cannot read the contents of \"%s\" from the package\n", pfh->szFileName);
            return UNPACK_IO_ERROR;
        }
        const char* szVerdict = "not checked: no checksums";
        if (p->ck.bChecksums)
            szVerdict = ulCrc == p->ck.pulFileCrc[i] ? "ok" : "damaged";
        // nCount means none so far: of 3 files with 1 and 2 damaged, the value goes from 3 to 1
        // and stays there.
        if (p->ck.bChecksums && ulCrc != p->ck.pulFileCrc[i] && *pnDamaged == p->nCount)
            *pnDamaged = i;
        plat::printf("file \"%s\" %lu bytes: %s\n", pfh->szFileName,
                     static_cast<unsigned long>(pfh->ulSize), szVerdict);
    }
    return UNPACK_DONE;
}

}  // namespace

int TestPackage(const char* szFile)
{
    LOADEDPACKAGE pkg;
    int nStatus = LoadPackage(szFile, &pkg);
    if (nStatus != UNPACK_DONE)
        return nStatus;
    int bHead = 0;
    uint16_t nDamaged = 0;
    nStatus = CheckAll(szFile, &pkg, &bHead, &nDamaged);
    // A damaged head outranks damaged files, whose verdicts are already printed by now.
    if (nStatus == UNPACK_DONE && bHead) {
        plat::eprintf("\"%s\" is damaged: the checksum of its head does not match\n", szFile);
        nStatus = UNPACK_DAMAGED;
    } else if (nStatus == UNPACK_DONE && nDamaged < pkg.nCount) {
        ReportDamaged(pkg.pfh[nDamaged].szFileName);
        nStatus = UNPACK_DAMAGED;
    }
    UnloadPackage(&pkg);
    return nStatus;
}
