#include "unpack/package_loader.h"

#include "MAINUNIT/exit_status.h"
#include "platform/platform.h"
#include "unpack/locator.h"
#include "unpack/package_check.h"
#include "unpack/trailer_reader.h"

namespace {

int StatusOfLocate(int rc, const char* szFile)
{
    switch (rc) {
    case LOCATE_NO_FILE:
        plat::eprintf("cannot open package \"%s\"\n", szFile);
        return EXIT_NO_PACKAGE;
    case LOCATE_NO_MARKER:
        plat::eprintf("\"%s\" is not a valid package: no package marker found\n", szFile);
        return EXIT_BAD_PACKAGE;
    case LOCATE_TRUNCATED:
        plat::eprintf("\"%s\" is not a valid package: its tables reach past its head\n", szFile);
        return EXIT_BAD_PACKAGE;
    case LOCATE_TOO_MANY:
        plat::eprintf("\"%s\" is not a valid package: it changed while it was read\n", szFile);
        return EXIT_BAD_PACKAGE;
    case LOCATE_NO_MEMORY:
        plat::eprintf("not enough memory to read \"%s\"\n", szFile);
        return EXIT_NO_MEMORY;
    default:
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return EXIT_IO_ERROR;
    }
}

int StatusOfTrailer(int rc, const char* szFile)
{
    switch (rc) {
    case TRAILER_GOOD:
    case TRAILER_NONE:
        return EXIT_DONE;
    case TRAILER_DAMAGED:
        plat::eprintf("\"%s\" is not a valid package: its checksum trailer is damaged\n", szFile);
        return EXIT_BAD_PACKAGE;
    case TRAILER_TRUNCATED:
        plat::eprintf("\"%s\" is not a valid package: it ends inside its checksum trailer\n", szFile);
        return EXIT_BAD_PACKAGE;
    default:
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return EXIT_IO_ERROR;
    }
}

// Checks the tables in *p against the open file and reads the trailer.
int CheckOpened(const char* szFile, LOADEDPACKAGE* p)
{
    int32_t lLength = plat::filelength(p->nHandle);
    if (lLength < 0) {
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return EXIT_IO_ERROR;
    }
    p->ulLength = static_cast<uint32_t>(lLength);
    if (CheckPackageTables(szFile, p->pfh, p->nCount, p->pmed, p->nCmdCount, p->ulPayloadStart,
                           p->ulLength)
        != 0)
        return EXIT_BAD_PACKAGE;
    uint32_t ulEnd = p->ulPayloadStart;
    for (uint16_t i = 0; i < p->nCount; ++i)
        ulEnd += p->pfh[i].ulSize;
    int rc = ReadTrailer(p->nHandle, p->ulLength, p->nCount, ulEnd, p->pulFileCrc, &p->ulHeadCrc);
    p->bChecksums = rc == TRAILER_GOOD ? 1 : 0;
    return StatusOfTrailer(rc, szFile);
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
    p->pulFileCrc = static_cast<uint32_t*>(
        plat::malloc(static_cast<size_t>(p->nCount) * sizeof(uint32_t) + 1));
    int nStatus = EXIT_DONE;
    if (p->pfh == nullptr || p->pmed == nullptr || p->pulFileCrc == nullptr) {
        plat::eprintf("not enough memory for the tables of \"%s\"\n", szFile);
        nStatus = EXIT_NO_MEMORY;
    } else {
        rc = GetFilesInfoAndStartPos(szFile, p->pfh, &p->nCount, p->pmed, &p->nCmdCount,
                                     &p->ulPayloadStart);
        if (rc != LOCATE_FOUND) {
            nStatus = StatusOfLocate(rc, szFile);
        } else {
            p->nHandle = plat::open(szFile, plat::OPEN_READ);
            if (p->nHandle < 0) {
                plat::eprintf("cannot open package \"%s\"\n", szFile);
                nStatus = EXIT_NO_PACKAGE;
            } else {
                nStatus = CheckOpened(szFile, p);
            }
        }
    }
    if (nStatus != EXIT_DONE)
        UnloadPackage(p);
    return nStatus;
}

void UnloadPackage(LOADEDPACKAGE* p)
{
    plat::close(p->nHandle);
    plat::free(p->pulFileCrc);
    plat::free(p->pmed);
    plat::free(p->pfh);
    p->nHandle = -1;
    p->pulFileCrc = nullptr;
    p->pmed = nullptr;
    p->pfh = nullptr;
}
