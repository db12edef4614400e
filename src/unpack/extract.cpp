#include "unpack/extract.h"

#include "package/name_rules.h"
#include "package/records.h"
#include "package/size_table.h"
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/compressed_reading.h"
#include "unpack/command_runner.h"
#include "unpack/free_space.h"
#include "unpack/inflate.h"
#include "unpack/install_run.h"
#include "unpack/package_faults.h"
#include "unpack/package_loader.h"
#include "unpack/run_report.h"
#include "unpack/target_dir.h"
#include "unpack/target_path.h"

namespace {

int TargetUnreadable(const char* szTargetDir)
{
    plat::eprintf("cannot read the target directory \"%s\"\n", szTargetDir);
    return UNPACK_IO_ERROR;
}

// Looks once into the target directory for every name that will be
// written; UNPACK_DONE when none is taken. A record of size 0 writes
// nothing, so a name taken only by such a record is no obstacle. The line
// names what is there as the directory spells it.
int CheckOutputsAreFree(INSTALLRUN* pRun, const FILEHEADER* pfh, uint16_t nCount)
{
    uint16_t nFrom = 0;
    while (nFrom < nCount) {
        char szFound[FILE_NAME_SIZE];
        int nFound = plat::findexisting(pRun->szTargetDir, pfh[nFrom].szFileName,
                                        static_cast<uint16_t>(nCount - nFrom), sizeof(FILEHEADER), szFound,
                                        sizeof szFound);
        if (nFound < 0) {
            return TargetUnreadable(pRun->szTargetDir);
        }
        if (nFound >= nCount - nFrom)
            return UNPACK_DONE;
        uint16_t i = static_cast<uint16_t>(nFrom + nFound);
        if (IsWrittenFile(&pfh[i])) {
            plat::eprintf("\"%s\" already exists; nothing was extracted\n",
                          TargetFilePath(pRun->szPath, pRun->szTargetDir, szFound[0] != '\0' ? szFound
                                                                                            : pfh[i].szFileName));
            return UNPACK_EXISTS;
        }
        nFrom = static_cast<uint16_t>(i + 1);
    }
    return UNPACK_DONE;
}

// The result of a copy or inflation of the record szName into szPath, after
// its line; a failed write is told when the output is closed.
int StatusOfCopy(int rcCopy, const char* szPath, const char* szName)
{
    // Only the inflater gives the other results.
    if (!g_bReadsCompressed)
        return rcCopy == CHUNKS_READ_FAILED ? ReportContentsUnreadable(szPath) : UNPACK_DONE;
    switch (rcCopy) {
    case CHUNKS_READ_FAILED:
        return ReportContentsUnreadable(szPath);
    case CHUNKS_BAD_STREAM:
        return ReportFileDamaged(szName);
    case CHUNKS_NO_MEMORY:
        return ReportNoInflateMemory(szName);
    default:
        return UNPACK_DONE;
    }
}

// Copies record i's ulSize payload bytes from the package to a new file,
// inflated when its size record *psr says so, carrying *pulCrc on over the
// bytes written unless it is null; an UNPACK_ result.
int ExtractOne(int nHandle, INSTALLRUN* pRun, uint16_t i, const SIZERECORD* psr, uint32_t* pulCrc)
{
    const char* szPath = pRun->szPath;
    // Exclusive creation: whatever appeared since the check, or a link, is
    // never written through.
    int nThisHandle = CreateOutput(szPath, static_cast<uint16_t>(i + 1));
    if (nThisHandle < 0) {
        plat::eprintf("cannot create \"%s\"\n", szPath);
        return UNPACK_CANNOT_CREATE;
    }
    const FILEHEADER* pfh = pRun->pfh;
    int rcCopy = g_bReadsCompressed && psr->bMethod == METHOD_DEFLATE
                     ? InflateChunks(nHandle, nThisHandle, pfh[i].ulSize, psr->ulOriginal, pulCrc)
                     : CopyChunks(nHandle, nThisHandle, pfh[i].ulSize, pulCrc);
    int nStatus = StatusOfCopy(rcCopy, szPath, pfh[i].szFileName);
    if ((CloseOutput(nThisHandle, nullptr) != 0 || rcCopy == CHUNKS_WRITE_FAILED) && nStatus == UNPACK_DONE) {
        plat::eprintf("cannot write \"%s\"\n", szPath);
        nStatus = UNPACK_IO_ERROR;
    }
    return nStatus;
}

// Extracts the records in table order, each checked against its checksum
// as it passes. A name carried again replaces the file this run made for it
// earlier. The size table of a compressed package (record 0) was checked
// when the package was loaded; each file's size record is read from it as
// the file comes.
int ExtractAll(const LOADEDPACKAGE* pPkg, INSTALLRUN* pRun)
{
    const FILEHEADER* pfh = pRun->pfh;
    uint32_t ulAt = pPkg->tables.ulPayloadStart;
    for (uint16_t i = 0; i < pPkg->tables.nCount; ++i) {
        uint32_t ulThis = ulAt;
        ulAt += pfh[i].ulSize;
        if (!IsWrittenFile(&pfh[i]))
            continue;
        for (uint16_t j = 0; j < i; ++j)
            if (IsWrittenFile(&pfh[j]) && NamesMatch(pfh[j].szFileName, pfh[i].szFileName))
                RemoveInTarget(pRun, TargetFilePath(pRun->szPath, pRun->szTargetDir, pfh[j].szFileName));
        TargetFilePath(pRun->szPath, pRun->szTargetDir, pfh[i].szFileName);
        SIZERECORD sr;
        if (GetSizeRecord(pPkg, i, ulThis, &sr) != 0)
            return ReportContentsUnreadable(pRun->szPath);
        uint32_t ulCrc = 0;
        int nStatus = ExtractOne(pPkg->nHandle, pRun, i, &sr, FileCrcSlot(&pPkg->ck, &ulCrc));
        if (nStatus == UNPACK_DONE && !FileMatches(&pPkg->ck, i, ulCrc))
            nStatus = ReportFileDamaged(pfh[i].szFileName);
        if (nStatus != UNPACK_DONE)
            return nStatus;
    }
    return UNPACK_DONE;
}

// Makes szTargetDir (a block, now the run's) the run's target, with one path
// buffer for every output file, so that clean-up needs no memory of its own.
int TakeTargetDir(INSTALLRUN* pRun, char* szTargetDir)
{
    pRun->szTargetDir = szTargetDir;
    // Every removal goes through the directory itself, wherever a command moves it.
    pRun->nTargetDir = plat::holddir(szTargetDir);
    if (pRun->nTargetDir < 0) {
        return TargetUnreadable(szTargetDir);
    }
    pRun->szPath = static_cast<char*>(plat::malloc(plat::strlen(szTargetDir) + FILE_NAME_SIZE));
    if (pRun->szPath == nullptr) {
        plat::eprintf("not enough memory for the paths under \"%s\"\n", szTargetDir);
        return UNPACK_NO_MEMORY;
    }
    return UNPACK_DONE;
}

// Looks at the target, makes sure that no output path is taken and that
// the files fit the drive, then makes the target's missing levels and
// extracts every file; an UNPACK_ result. Nothing is made before every
// check has passed.
int PlaceFiles(const char* szTargetPath, const char* szFile, INSTALLRUN* pRun, const LOADEDPACKAGE* pPkg)
{
    uint16_t nCount = pPkg->tables.nCount;
    TARGETPLAN plan;
    int nStatus = PlanTarget(szTargetPath, &plan);
    // A target that does not exist yet holds nothing under the output names.
    if (nStatus == UNPACK_DONE && plan.nToMake == 0) {
        nStatus = TakeTargetDir(pRun, plan.szExisting);
        plan.szExisting = nullptr;
        if (nStatus == UNPACK_DONE)
            nStatus = CheckOutputsAreFree(pRun, pRun->pfh, nCount);
    }
    // A compressed package's original sizes are in its size table.
    const unsigned char* pSizes = IsCompressedPackage(pPkg) ? g_buf : nullptr;
    if (nStatus == UNPACK_DONE && pSizes != nullptr)
        nStatus = ReadSizeTable(szFile, pPkg);
    if (nStatus == UNPACK_DONE)
        nStatus = CheckFreeSpace(plan.nToMake == 0 ? pRun->szTargetDir : plan.szExisting, plan.nToMake,
                                 pRun->pfh, nCount, pSizes);
    if (nStatus == UNPACK_DONE && plan.nToMake != 0) {
        char* szTargetDir = nullptr;
        nStatus = PrepareTarget(&plan, &szTargetDir, &pRun->made);
        if (nStatus == UNPACK_DONE)
            nStatus = TakeTargetDir(pRun, szTargetDir);
    }
    if (nStatus == UNPACK_DONE)
        nStatus = ExtractAll(pPkg, pRun);
    ReleaseTargetPlan(&plan);
    return nStatus;
}

// The installation's first phase: the package loaded and checked, the
// target made, every file extracted, the package closed and its tables
// given up for the compact run tables.
// It is kept out of line: the DOS build finds in it the start of the code
// that the commands never run, whose memory plat::releasetransient gives
// them.
__attribute__((noinline)) int ExtractPackage(const char* szTargetPath, const char* szFile, INSTALLRUN* pRun,
                                             LOADEDPACKAGE* pPkg, RUNTABLES* pTables)
{
    int nStatus = LoadPackage(szFile, pPkg);
    if (nStatus == UNPACK_DONE) {
        pRun->pfh = pPkg->tables.pfh;
        nStatus = CheckHeadBytes(szFile, pPkg->nHandle, pPkg->tables.ulPayloadStart, &pPkg->ck);
        if (nStatus == UNPACK_DONE)
            nStatus = PlaceFiles(szTargetPath, szFile, pRun, pPkg);
        // Commands run with the package closed.
        ClosePackage(pPkg);
        // While commands run the run keeps only what it still needs.
        if (nStatus == UNPACK_DONE)
            nStatus = KeepRunTables(pRun, pPkg, pTables);
    }
    return nStatus;
}

}  // namespace

int UnpackFiles(const char* szTargetPath, const char* szFile)
{
    INSTALLRUN run;
    TrackInstall(&run);
    RUNTABLES tables = {};
    LOADEDPACKAGE pkg;
    int nStatus = ExtractPackage(szTargetPath, szFile, &run, &pkg, &tables);
    // The commands and the clean-up need none of the extraction's code.
    plat::releasetransient();
    if (nStatus == UNPACK_DONE)
        nStatus = ExecuteFile(szTargetPath, run.szTargetDir, run.szPath, &tables);
    // From the final clean-up on, a break no longer changes the outcome.
    plat::holdbreaks();
    RemoveExtracted(&run);
    RemoveMadeLevels(&run.made);
    if (SomethingStays() && nStatus == UNPACK_DONE)
        nStatus = UNPACK_LEFT_BEHIND;
    plat::releasedir(run.nTargetDir);
    plat::releasedir(run.made.nBase);
    TrackInstall(nullptr);
    // Once the run tables have a block, the run's paths lie in it.
    if (tables.pBlock == nullptr) {
        plat::free(run.szPath);
        plat::free(const_cast<char*>(run.szTargetDir));
    }
    UnloadPackage(&pkg);
    ReleaseRunTables(&tables);
    return nStatus;
}
