#include "MAINUNIT/pack_mode.h"

#include "MAINUNIT/exit_status.h"
#include "pack/new_package.h"
#include "pack/package_writer.h"
#include "pack/script_reader.h"
#include "package/records.h"
#include "platform/platform.h"

namespace {

// Both tables and their counts, as the script passes fill them.
struct PackTables {
    uint16_t nCount;
    uint16_t nCmdCount;
    PFILEHEADER pfh;
    PMYEXEDATA pmed;
};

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

// A break in pack mode: an incomplete package goes, an earlier one stays.
void OnPackBreak()
{
    int rc = AbandonNewPackage();
    plat::eprintf("interrupted; %s package was written", rc == ABANDON_PUBLISHED ? "the" : "no");
    if (rc == ABANDON_STAYS)
        plat::eprintf(", but \"%s\" could not be removed", g_szNewPackageName);
    plat::eprintf("\n");
    plat::exit(EXIT_INTERRUPTED);
}

// Whether a head with these counts could fit behind even a one-byte stub;
// checked before each table is allocated. Before the commands are counted
// (bCommands false) only the files are named: their records alone are too many.
bool HeadCanFit(const char* szIni, uint16_t nCount, uint16_t nCmdCount, bool bCommands)
{
    if (PayloadStart(1, nCount, nCmdCount) <= MAX_PAYLOAD_START)
        return true;
    plat::eprintf("pack script \"%s\" lists %u files", szIni, static_cast<unsigned>(nCount));
    if (bCommands)
        plat::eprintf(" and %u commands", static_cast<unsigned>(nCmdCount));
    plat::eprintf(": the package head would pass byte 32768\n");
    return false;
}

// The exit status of a script pass that ran after the first pass had opened
// the script. A counting pass (bCounting) has reported its own refusals; a
// filling pass must find the nCounted entries it was given room for. A
// script that no longer opens or reads otherwise has changed.
int StatusOfPass(const char* szIni, int rc, bool bCounting, uint16_t nFilled, uint16_t nCounted)
{
    if (rc == READ_REFUSED || (bCounting && rc == READ_TOO_MANY))
        return EXIT_REFUSED;  // the reader has said which entry
    if (rc == READ_IO_ERROR)
        return EXIT_IO_ERROR;  // and which read failed
    if (rc == READ_NO_MEMORY) {
        plat::eprintf("not enough memory to read pack script \"%s\"\n", szIni);
        return EXIT_NO_MEMORY;
    }
    if (rc == READ_DONE && (bCounting || nFilled == nCounted))
        return EXIT_DONE;
    plat::eprintf("pack script \"%s\" changed while it was read; no package was written\n",
                  szIni);
    return EXIT_REFUSED;
}

// Takes a zero-filled table of nBytes into *pp; zero-filled records make the
// same inputs give the same package. The exit status.
int NewTable(const char* szIni, void** pp, size_t nBytes)
{
    *pp = plat::malloc(nBytes);
    if (*pp == nullptr) {
        plat::eprintf("not enough memory for the tables of pack script \"%s\"\n", szIni);
        return EXIT_NO_MEMORY;
    }
    plat::memset(*pp, 0, nBytes);
    return EXIT_DONE;
}

// Passes 2 to 4 over a script whose first pass (result rcFirst) counted
// pt->nCount files: fills the file table, counts and fills the command
// table. The exit status.
int ReadTables(const char* szIni, int rcFirst, PackTables* pt)
{
    int nStatus = StatusOfPass(szIni, rcFirst, true, 0, 0);
    if (nStatus == EXIT_DONE && !HeadCanFit(szIni, pt->nCount, 0, false))
        nStatus = EXIT_REFUSED;
    void* pFiles = nullptr;
    if (nStatus == EXIT_DONE)
        nStatus = NewTable(szIni, &pFiles, static_cast<size_t>(pt->nCount) * sizeof(FILEHEADER));
    pt->pfh = static_cast<PFILEHEADER>(pFiles);
    if (nStatus == EXIT_DONE) {
        uint16_t nFilled = pt->nCount;
        int rc = HowManyFilesToPack(szIni, pt->pfh, &nFilled);
        nStatus = StatusOfPass(szIni, rc, false, nFilled, pt->nCount);
    }
    if (nStatus == EXIT_DONE) {
        int rc = HowManyCommandsToPack(szIni, nullptr, &pt->nCmdCount);
        nStatus = StatusOfPass(szIni, rc, true, 0, 0);
    }
    if (nStatus == EXIT_DONE && pt->nCount == 0 && pt->nCmdCount == 0) {
        // Such a package would install nothing: the script is not what its
        // maker meant (a wrong file, a misspelt section).
        plat::eprintf("pack script \"%s\" lists no file and no command; no package was written\n",
                      szIni);
        nStatus = EXIT_REFUSED;
    }
    if (nStatus == EXIT_DONE && !HeadCanFit(szIni, pt->nCount, pt->nCmdCount, true))
        nStatus = EXIT_REFUSED;
    void* pCommands = nullptr;
    if (nStatus == EXIT_DONE)
        nStatus = NewTable(szIni, &pCommands,
                           static_cast<size_t>(pt->nCmdCount) * sizeof(MYEXEDATA));
    pt->pmed = static_cast<PMYEXEDATA>(pCommands);
    if (nStatus == EXIT_DONE) {
        uint16_t nFilled = pt->nCmdCount;
        int rc = HowManyCommandsToPack(szIni, pt->pmed, &nFilled);
        nStatus = StatusOfPass(szIni, rc, false, nFilled, pt->nCmdCount);
    }
    return nStatus;
}

// Writes the new package from the filled tables, then the checksum trailer
// with the CRCs gathered on the way, and gives it the package's name; the
// exit status (EXIT_MISSING_FILE when a listed file was carried as an empty
// record).
int WritePackage(const char* szIni, const PackTables* pt)
{
    void* pCrcs = nullptr;
    int nStatus = NewTable(szIni, &pCrcs, static_cast<size_t>(pt->nCount) * sizeof(uint32_t));
    uint32_t* pulCrc = static_cast<uint32_t*>(pCrcs);
    uint32_t ulHeadCrc = 0;
    if (nStatus == EXIT_DONE) {
        int rc = CreateHeaderFile(pt->pfh, pt->nCount, pt->pmed, pt->nCmdCount, &ulHeadCrc);
        nStatus = StatusOfHeader(rc);
    }
    bool bHead = nStatus == EXIT_DONE;
    for (uint16_t j = 0; bHead && j < pt->nCount && nStatus != EXIT_IO_ERROR; ++j) {
        int rc = CombineFile(pt->pfh[j].szFileName, pt->pfh[j].ulSize, &pulCrc[j]);
        if (rc == COMBINE_NO_SOURCE)
            nStatus = EXIT_MISSING_FILE;
        else if (rc != COMBINE_DONE)
            nStatus = EXIT_IO_ERROR;
    }
    if (bHead && nStatus != EXIT_IO_ERROR && AppendTrailer(pulCrc, pt->nCount, ulHeadCrc) != COMBINE_DONE)
        nStatus = EXIT_IO_ERROR;
    if (bHead && nStatus != EXIT_IO_ERROR && PublishNewPackage() != 0)
        nStatus = EXIT_IO_ERROR;
    plat::free(pCrcs);
    return nStatus;
}

}  // namespace

int PackFiles(const char* szIni)
{
    PackTables tables = {0, 0, nullptr, nullptr};
    int nStatus = EXIT_DONE;
    plat::onbreak(OnPackBreak);
    // The script is read four times: files counting, files filling, commands
    // counting, commands filling. Whether it opens is decided by the first
    // pass alone; a script missing then gives no package, and an earlier one
    // stays as it was.
    int rc = HowManyFilesToPack(szIni, nullptr, &tables.nCount);
    if (rc == READ_NO_SCRIPT) {
        plat::eprintf("cannot open pack script \"%s\"; no package was written\n", szIni);
        nStatus = EXIT_NO_SCRIPT;
    } else {
        nStatus = ReadTables(szIni, rc, &tables);
        if (nStatus == EXIT_DONE)
            nStatus = WritePackage(szIni, &tables);
    }
    plat::onbreak(nullptr);
    plat::free(tables.pfh);
    plat::free(tables.pmed);
    return nStatus;
}
