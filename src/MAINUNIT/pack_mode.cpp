#include "MAINUNIT/pack_mode.h"

#include "MAINUNIT/exit_status.h"
#include "pack/new_package.h"
#include "pack/package_writer.h"
#include "pack/script_reader.h"
#include "package/records.h"
#include "package/size_table.h"
#include "platform/platform.h"

namespace {

// Both tables and their counts, as the script passes fill them. A
// compressed package's file table holds the size table's record first.
struct PackTables {
    uint16_t nCount;         // listed files
    uint16_t nCmdCount;
    PFILEHEADER pfh;         // nCount records, or nCount + 1 when bCompress
    PMYEXEDATA pmed;
    int bCompress;
    PFILEHEADER pfhBlock;    // the block of pfh, with room for nCount + 1 records
};

// The records of the file table.
uint16_t Records(const PackTables* pt)
{
    return static_cast<uint16_t>(pt->nCount + (pt->bCompress ? 1 : 0));
}

// Makes the package a compressed one: its file table starts with the size
// table's record. A build that cannot compress refuses. The exit status.
int TakeSizeTableRecord(const char* szIni, PackTables* pt)
{
    if (!plat::cancompress()) {
        plat::eprintf("this build cannot compress: pack script \"%s\" sets Compress=yes; no package was written\n",
                      szIni);
        return EXIT_REFUSED;
    }
    if (pt->nCount == 0xFFFF) {
        plat::eprintf("pack script \"%s\" holds more files than its table can take\n", szIni);
        return EXIT_REFUSED;
    }
    pt->pfh = pt->pfhBlock;
    MakeSizeTableRecord(pt->pfh, pt->nCount);
    return EXIT_DONE;
}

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
// pt->nCount files: fills the file table, counts the commands and reads the
// options, fills the command table. The file table has room for the size
// table's record in front, used when the package is compressed. The exit
// status.
int ReadTables(const char* szIni, int rcFirst, PackTables* pt)
{
    int nStatus = StatusOfPass(szIni, rcFirst, true, 0, 0);
    if (nStatus == EXIT_DONE && !HeadCanFit(szIni, pt->nCount, 0, false))
        nStatus = EXIT_REFUSED;
    void* pFiles = nullptr;
    if (nStatus == EXIT_DONE)
        nStatus = NewTable(szIni, &pFiles, (static_cast<size_t>(pt->nCount) + 1) * sizeof(FILEHEADER));
    pt->pfhBlock = static_cast<PFILEHEADER>(pFiles);
    if (nStatus == EXIT_DONE) {
        pt->pfh = pt->pfhBlock + 1;
        uint16_t nFilled = pt->nCount;
        int rc = HowManyFilesToPack(szIni, pt->pfh, &nFilled);
        nStatus = StatusOfPass(szIni, rc, false, nFilled, pt->nCount);
    }
    if (nStatus == EXIT_DONE) {
        int rc = HowManyCommandsToPack(szIni, nullptr, &pt->nCmdCount, &pt->bCompress);
        nStatus = StatusOfPass(szIni, rc, true, 0, 0);
    }
    if (nStatus == EXIT_DONE && pt->bCompress)
        nStatus = TakeSizeTableRecord(szIni, pt);
    if (nStatus == EXIT_DONE && pt->nCount == 0 && pt->nCmdCount == 0) {
        // Such a package would install nothing: the script is not what its
        // maker meant (a wrong file, a misspelt section).
        plat::eprintf("pack script \"%s\" lists no file and no command; no package was written\n",
                      szIni);
        nStatus = EXIT_REFUSED;
    }
    if (nStatus == EXIT_DONE && !HeadCanFit(szIni, Records(pt), pt->nCmdCount, true))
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

int StatusOfCombine(int rc)
{
    switch (rc) {
    case COMBINE_DONE:
        return EXIT_DONE;
    case COMBINE_NO_SOURCE:
        return EXIT_MISSING_FILE;
    case COMBINE_NO_MEMORY:
        return EXIT_NO_MEMORY;
    default:
        return EXIT_IO_ERROR;
    }
}

// Appends every listed file; with a size table (pSizes, a compressed
// package) each is compressed and the table and the file records are
// written again once the stored sizes are known, which changes the head's
// CRC. pulCrc holds a CRC for each record. The exit status (EXIT_MISSING_FILE
// when a listed file was carried as an empty record).
int WritePayload(const PackTables* pt, unsigned char* pSizes, uint32_t* pulCrc, uint32_t* pulHeadCrc)
{
    int nStatus = EXIT_DONE;
    // The DOS build never gets here with a size table: the test lets its
    // link drop the compressing code.
    bool bCompress = pSizes != nullptr && plat::cancompress();
    uint16_t nFirst = bCompress ? 1 : 0;
    if (bCompress)
        nStatus = StatusOfCombine(AppendZeros(static_cast<uint16_t>(pt->pfh[0].ulSize)));
    for (uint16_t j = nFirst; j < Records(pt) && (nStatus == EXIT_DONE || nStatus == EXIT_MISSING_FILE); ++j) {
        PFILEHEADER pfh = &pt->pfh[j];
        int rc = COMBINE_DONE;
        if (bCompress) {
            PSIZERECORD psr = reinterpret_cast<PSIZERECORD>(pSizes + SIZE_SIGNATURE_SIZE) + (j - 1);
            uint32_t ulStored = 0;
            uint8_t bMethod = METHOD_STORED;
            rc = CombineCompressed(pfh->szFileName, pfh->ulSize, &pulCrc[j], &ulStored, &bMethod);
            psr->ulOriginal = pfh->ulSize;
            psr->bMethod = bMethod;
            pfh->ulSize = ulStored;
        } else {
            rc = CombineFile(pfh->szFileName, pfh->ulSize, &pulCrc[j]);
        }
        int nThis = StatusOfCombine(rc);
        if (nThis != EXIT_DONE)
            nStatus = nThis;
    }
    if (bCompress && (nStatus == EXIT_DONE || nStatus == EXIT_MISSING_FILE)) {
        pulCrc[0] = plat::crc32(0, pSizes, static_cast<uint16_t>(pt->pfh[0].ulSize));
        if (RewriteFileTable(pt->pfh, Records(pt), pSizes, pulHeadCrc) != COMBINE_DONE)
            nStatus = EXIT_IO_ERROR;
    }
    return nStatus;
}

// Writes the new package from the filled tables, then the checksum trailer
// with the CRCs gathered on the way, and gives it the package's name; the
// exit status (EXIT_MISSING_FILE when a listed file was carried as an empty
// record).
int WritePackage(const char* szIni, const PackTables* pt)
{
    uint16_t nRecords = Records(pt);
    void* pCrcs = nullptr;
    void* pSizes = nullptr;
    int nStatus = NewTable(szIni, &pCrcs, static_cast<size_t>(nRecords) * sizeof(uint32_t));
    if (nStatus == EXIT_DONE && pt->bCompress && plat::cancompress()) {
        nStatus = NewTable(szIni, &pSizes, pt->pfh[0].ulSize);
        if (nStatus == EXIT_DONE)
            plat::memcpy(pSizes, g_achSizeSignature, SIZE_SIGNATURE_SIZE);
    }
    uint32_t* pulCrc = static_cast<uint32_t*>(pCrcs);
    uint32_t ulHeadCrc = 0;
    if (nStatus == EXIT_DONE) {
        int rc = CreateHeaderFile(pt->pfh, nRecords, pt->pmed, pt->nCmdCount, &ulHeadCrc);
        nStatus = StatusOfHeader(rc);
    }
    bool bHead = nStatus == EXIT_DONE;
    if (bHead)
        nStatus = WritePayload(pt, static_cast<unsigned char*>(pSizes), pulCrc, &ulHeadCrc);
    bool bWhole = bHead && (nStatus == EXIT_DONE || nStatus == EXIT_MISSING_FILE);
    if (bWhole && AppendTrailer(pulCrc, nRecords, ulHeadCrc) != COMBINE_DONE)
        nStatus = EXIT_IO_ERROR;
    else if (bWhole && PublishNewPackage() != 0)
        nStatus = EXIT_IO_ERROR;
    plat::free(pSizes);
    plat::free(pCrcs);
    return nStatus;
}

}  // namespace

int PackFiles(const char* szIni)
{
    PackTables tables = {0, 0, nullptr, nullptr, 0, nullptr};
    int nStatus = EXIT_DONE;
    plat::onbreak(OnPackBreak);
    // The script is read four times: files counting, files filling, commands
    // counting (with the options), commands filling. Whether it opens is decided by the first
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
    plat::free(tables.pfhBlock);
    plat::free(tables.pmed);
    return nStatus;
}
