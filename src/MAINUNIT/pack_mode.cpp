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

// Both filling passes; 0 when they found what the counting passes counted.
int FillTables(const char* szIni, PFILEHEADER pfh, uint16_t nCount, PMYEXEDATA pmed,
               uint16_t nCmdCount, bool bScriptOpened)
{
    uint16_t nFilled = nCount;
    uint16_t nCmdFilled = nCmdCount;
    int rcFiles = HowManyFilesToPack(szIni, pfh, &nFilled);
    int rcCommands = HowManyCommandsToPack(szIni, pmed, &nCmdFilled);
    if (!bScriptOpened)
        return 0;  // the tables stay empty, as counted
    if (rcFiles != READ_DONE || rcCommands != READ_DONE || nFilled != nCount
        || nCmdFilled != nCmdCount) {
        plat::eprintf("pack script \"%s\" changed while it was read; no package was written\n",
                      szIni);
        return 1;
    }
    return 0;
}

}  // namespace

int PackFiles(const char* szIni)
{
    int nStatus = EXIT_DONE;
    uint16_t nCount = 0;
    uint16_t nCmdCount = 0;

    int rc = HowManyFilesToPack(szIni, nullptr, &nCount);
    if (rc == READ_NO_SCRIPT) {
        plat::eprintf("cannot open pack script \"%s\"\n", szIni);
        nStatus = EXIT_NO_SCRIPT;
    } else if (rc != READ_DONE) {
        return EXIT_REFUSED;
    }
    rc = HowManyCommandsToPack(szIni, nullptr, &nCmdCount);
    if (rc == READ_REFUSED || rc == READ_TOO_MANY)
        return EXIT_REFUSED;
    // Even a one-byte stub could not carry this much; refuse before allocating.
    if (PayloadStart(1, nCount, nCmdCount) > MAX_PAYLOAD_START) {
        plat::eprintf("pack script \"%s\" lists %u files and %u commands: the package head"
                      " would pass byte 32768\n",
                      szIni, static_cast<unsigned>(nCount), static_cast<unsigned>(nCmdCount));
        return EXIT_REFUSED;
    }

    // One spare byte keeps an empty table a valid block.
    size_t nFileBytes = static_cast<size_t>(nCount) * sizeof(FILEHEADER);
    size_t nCmdBytes = static_cast<size_t>(nCmdCount) * sizeof(MYEXEDATA);
    PFILEHEADER pfh = static_cast<PFILEHEADER>(plat::malloc(nFileBytes + 1));
    PMYEXEDATA pmed = static_cast<PMYEXEDATA>(plat::malloc(nCmdBytes + 1));
    if (pfh == nullptr || pmed == nullptr) {
        plat::eprintf("not enough memory for the tables of pack script \"%s\"\n", szIni);
        nStatus = EXIT_NO_MEMORY;
    } else {
        // Zero-filled records make the same inputs give the same package.
        plat::memset(pfh, 0, nFileBytes);
        plat::memset(pmed, 0, nCmdBytes);
        if (FillTables(szIni, pfh, nCount, pmed, nCmdCount, nStatus != EXIT_NO_SCRIPT) != 0) {
            nStatus = EXIT_REFUSED;
        } else {
            rc = CreateHeaderFile(pfh, nCount, pmed, nCmdCount);
            if (rc != HEADER_DONE)
                nStatus = StatusOfHeader(rc);
            for (uint16_t j = 0; rc == HEADER_DONE && j < nCount; ++j) {
                int rcFile = CombineFile(pfh[j].szFileName, pfh[j].ulSize);
                if (rcFile == COMBINE_NO_SOURCE) {
                    if (nStatus == EXIT_DONE)
                        nStatus = EXIT_MISSING_FILE;
                } else if (rcFile != COMBINE_DONE) {
                    nStatus = EXIT_IO_ERROR;
                    break;
                }
            }
        }
    }
    plat::free(pfh);
    plat::free(pmed);
    return nStatus;
}
