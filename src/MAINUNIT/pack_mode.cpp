#include "MAINUNIT/pack_mode.h"

#include "MAINUNIT/exit_status.h"
#include "pack/package_writer.h"
#include "pack/script_reader.h"
#include "package/records.h"
#include "platform/platform.h"

namespace {

int StatusOfHeader(int rc)
{
    switch (rc) {
    case HEADER_DONE:
        return EXIT_DONE;
    case HEADER_NO_STUB:
        return EXIT_NO_STUB;
    case HEADER_BAD_STUB:
    case HEADER_TOO_LARGE:
        return EXIT_REFUSED;
    default:
        return EXIT_IO_ERROR;
    }
}

// Whether a head with these counts could fit behind even a one-byte stub;
// checked before a table is allocated.
bool HeadCanFit(const char* szIni, uint16_t nCount, uint16_t nCmdCount)
{
    if (PayloadStart(1, nCount, nCmdCount) <= MAX_PAYLOAD_START)
        return true;
    plat::eprintf("pack script \"%s\" lists %u files and %u commands: the package head"
                  " would pass byte 32768\n",
                  szIni, static_cast<unsigned>(nCount), static_cast<unsigned>(nCmdCount));
    return false;
}

// Status of a filling pass that should find the nCounted entries it counted.
int StatusOfFilling(const char* szIni, int rc, uint16_t nFilled, uint16_t nCounted)
{
    if (rc == READ_REFUSED)
        return EXIT_REFUSED;  // the reader has said which entry
    if (rc != READ_DONE || nFilled != nCounted) {
        plat::eprintf("pack script \"%s\" changed while it was read; no package was written\n",
                      szIni);
        return EXIT_REFUSED;
    }
    return EXIT_DONE;
}

void* NewTable(size_t nBytes)
{
    // One spare byte keeps an empty table a valid block; zero-filled records
    // make the same inputs give the same package.
    void* p = plat::malloc(nBytes + 1);
    if (p != nullptr)
        plat::memset(p, 0, nBytes);
    return p;
}

// Writes the package from the filled tables; the exit status.
int WritePackage(PFILEHEADER pfh, uint16_t nCount, PMYEXEDATA pmed, uint16_t nCmdCount,
                 int nStatus)
{
    int rc = CreateHeaderFile(pfh, nCount, pmed, nCmdCount);
    if (rc != HEADER_DONE)
        return StatusOfHeader(rc);
    for (uint16_t j = 0; j < nCount; ++j) {
        rc = CombineFile(pfh[j].szFileName, pfh[j].ulSize);
        if (rc == COMBINE_NO_SOURCE) {
            if (nStatus == EXIT_DONE)
                nStatus = EXIT_MISSING_FILE;
        } else if (rc != COMBINE_DONE) {
            return EXIT_IO_ERROR;
        }
    }
    return nStatus;
}

}  // namespace

int PackFiles(const char* szIni)
{
    int nStatus = EXIT_DONE;
    uint16_t nCount = 0;
    uint16_t nCmdCount = 0;
    PFILEHEADER pfh = nullptr;
    PMYEXEDATA pmed = nullptr;

    // The script is read four times: files counting, files filling,
    // commands counting, commands filling.
    int rc = HowManyFilesToPack(szIni, nullptr, &nCount);
    bool bOpened = rc != READ_NO_SCRIPT;
    if (!bOpened) {
        plat::eprintf("cannot open pack script \"%s\"\n", szIni);
        nStatus = EXIT_NO_SCRIPT;
    } else if (rc != READ_DONE || !HeadCanFit(szIni, nCount, 0)) {
        return EXIT_REFUSED;
    }
    pfh = static_cast<PFILEHEADER>(NewTable(static_cast<size_t>(nCount) * sizeof(FILEHEADER)));
    if (pfh == nullptr) {
        nStatus = EXIT_NO_MEMORY;
    } else if (bOpened) {
        uint16_t nFilled = nCount;
        rc = HowManyFilesToPack(szIni, pfh, &nFilled);
        nStatus = StatusOfFilling(szIni, rc, nFilled, nCount);
    }

    if (nStatus == EXIT_DONE || nStatus == EXIT_NO_SCRIPT) {
        rc = HowManyCommandsToPack(szIni, nullptr, &nCmdCount);
        if (rc == READ_REFUSED || rc == READ_TOO_MANY || !HeadCanFit(szIni, nCount, nCmdCount))
            nStatus = EXIT_REFUSED;
    }
    if (nStatus == EXIT_DONE || nStatus == EXIT_NO_SCRIPT) {
        pmed = static_cast<PMYEXEDATA>(
            NewTable(static_cast<size_t>(nCmdCount) * sizeof(MYEXEDATA)));
        if (pmed == nullptr) {
            nStatus = EXIT_NO_MEMORY;
        } else if (rc != READ_NO_SCRIPT) {
            uint16_t nFilled = nCmdCount;
            int rcFill = HowManyCommandsToPack(szIni, pmed, &nFilled);
            int nFillStatus = StatusOfFilling(szIni, rcFill, nFilled, nCmdCount);
            if (nFillStatus != EXIT_DONE)
                nStatus = nFillStatus;
        }
    }

    if (nStatus == EXIT_NO_MEMORY)
        plat::eprintf("not enough memory for the tables of pack script \"%s\"\n", szIni);
    else if (nStatus == EXIT_DONE || nStatus == EXIT_NO_SCRIPT)
        nStatus = WritePackage(pfh, nCount, pmed, nCmdCount, nStatus);
    plat::free(pfh);
    plat::free(pmed);
    return nStatus;
}
