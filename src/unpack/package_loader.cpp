#include "unpack/package_loader.h"

#include "unpack/extract.h"
#include "platform/platform.h"
#include "unpack/locate_status.h"
#include "unpack/locator.h"
#include "unpack/package_check.h"

namespace {

// Checks the tables in *p against the open file and reads the trailer.
int CheckOpened(const char* szFile, LOADEDPACKAGE* p)
{
    int32_t lLength = plat::filelength(p->nHandle);
    if (lLength < 0) {
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return UNPACK_IO_ERROR;
    }
    p->ulLength = static_cast<uint32_t>(lLength);
    if (CheckPackageTables(szFile, p->pfh, p->nCount, p->pmed, p->nCmdCount, p->ulPayloadStart,
                           p->ulLength)
        != 0)
        return UNPACK_BAD_PACKAGE;
    return ReadChecksums(szFile, p->nHandle, p->ulLength, p->pfh, p->nCount, p->ulPayloadStart,
                         &p->ck);
}

}  // namespace

int LoadPackage(const char* szFile, LOADEDPACKAGE* p)
{
    plat::memset(p, 0, sizeof *p);
    p->nHandle = -1;
    int rc = GetFilesInfoAndStartPos(szFile, nullptr, &p->nCount, nullptr, &p->nCmdCount,
                                     &p->ulPayloadStart);
    if (rc != LOCATE_FOUND)
        return StatusOfLocate(rc, szFile);
    // One spare byte keeps an empty table a valid block.
    p->pfh = static_cast<PFILEHEADER>(
        plat::malloc(static_cast<size_t>(p->nCount) * sizeof(FILEHEADER) + 1));
    p->pmed = static_cast<PMYEXEDATA>(
        plat::malloc(static_cast<size_t>(p->nCmdCount) * sizeof(MYEXEDATA) + 1));
    int nStatus = UNPACK_DONE;
    if (p->pfh == nullptr || p->pmed == nullptr) {
        plat::eprintf("not enough memory for the tables of \"%s\"\n", szFile);
        nStatus = UNPACK_NO_MEMORY;
    } else {
        rc = GetFilesInfoAndStartPos(szFile, p->pfh, &p->nCount, p->pmed, &p->nCmdCount,
                                     &p->ulPayloadStart);
        if (rc != LOCATE_FOUND) {
            nStatus = StatusOfLocate(rc, szFile);
        } else {
            p->nHandle = plat::open(szFile, plat::OPEN_READ);
            if (p->nHandle < 0) {
                plat::eprintf("cannot open package \"%s\"\n", szFile);
                nStatus = UNPACK_NO_PACKAGE;
            } else {
                nStatus = CheckOpened(szFile, p);
            }
        }
    }
    if (nStatus != UNPACK_DONE)
        UnloadPackage(p);
    return nStatus;
}

void UnloadPackage(LOADEDPACKAGE* p)
{
    plat::close(p->nHandle);
    ReleaseChecksums(&p->ck);
    plat::free(p->pmed);
    plat::free(p->pfh);
    p->nHandle = -1;
    p->pmed = nullptr;
    p->pfh = nullptr;
}
