#include "unpack/extract.h"

#include "package/names.h"
#include "package/records.h"
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/command_runner.h"
#include "unpack/extract_checks.h"
#include "unpack/free_space.h"
#include "unpack/install_run.h"
#include "unpack/locate_status.h"
#include "unpack/locator.h"
#include "unpack/package_check.h"
#include "unpack/target_dir.h"
#include "unpack/target_path.h"

namespace {

int StatusOfRun(int rc)
{
    switch (rc) {
    case RUN_DONE:
        return UNPACK_DONE;
    case RUN_INPUT_ENDED:
        plat::eprintf("standard input ended at the disk prompt; no further command was run\n");
        return UNPACK_INPUT_ENDED;
    case RUN_BROKEN:
        ReportInterrupted();
        return UNPACK_INTERRUPTED;
    case RUN_NO_INTERPRETER:
        return UNPACK_NO_INTERPRETER;  // the runner has named COMSPEC and why
    case RUN_WRITE_FAILED:
        return UNPACK_IO_ERROR;  // the runner has named the file
    case RUN_MEMORY_LOST:
        plat::eprintf("the command interpreter did not give the program's memory back;"
                      " no further command was run\n");
        return UNPACK_NO_MEMORY;
    default:
        plat::eprintf("not enough memory to run the commands\n");
        return UNPACK_NO_MEMORY;
    }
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
            plat::eprintf("cannot read the target directory \"%s\"\n", pRun->szTargetDir);
            return UNPACK_IO_ERROR;
        }
        if (nFound >= nCount - nFrom)
            return UNPACK_DONE;
        uint16_t i = static_cast<uint16_t>(nFrom + nFound);
        if (pfh[i].ulSize != 0) {
            plat::eprintf("\"%s\" already exists; nothing was extracted\n",
                          TargetFilePath(pRun->szPath, pRun->szTargetDir, szFound[0] != '\0' ? szFound
                                                                                            : pfh[i].szFileName));
            return UNPACK_EXISTS;
        }
        nFrom = static_cast<uint16_t>(i + 1);
    }
    return UNPACK_DONE;
}

// Copies record i's ulSize payload bytes from the package to a new file,
// carrying *pulCrc on over them unless it is null; an UNPACK_ result.
int ExtractOne(int nHandle, INSTALLRUN* pRun, uint16_t i, uint32_t* pulCrc)
{
    const char* szPath = pRun->szPath;
    // Exclusive creation: whatever appeared since the check, or a link, is
    // never written through.
    int nThisHandle = CreateOutput(szPath, static_cast<uint16_t>(i + 1));
    if (nThisHandle < 0) {
        plat::eprintf("cannot create \"%s\"\n", szPath);
        return UNPACK_CANNOT_CREATE;
    }
    int nStatus = UNPACK_DONE;
    switch (CopyChunks(nHandle, nThisHandle, pRun->pfh[i].ulSize, pulCrc)) {
    case CHUNKS_READ_FAILED:
        plat::eprintf("cannot read the contents of \"%s\" from the package\n", szPath);
        nStatus = UNPACK_IO_ERROR;
        break;
    case CHUNKS_WRITE_FAILED:
        plat::eprintf("cannot write \"%s\"\n", szPath);
        nStatus = UNPACK_IO_ERROR;
        break;
    default:
        break;
    }
    if (CloseOutput(nThisHandle, nullptr) != 0 && nStatus == UNPACK_DONE) {
        plat::eprintf("cannot write \"%s\"\n", szPath);
        nStatus = UNPACK_IO_ERROR;
    }
    return nStatus;
}

// Extracts the records in table order, each checked against its checksum
// as it passes. A name carried again replaces the file this run made for it
// earlier.
int ExtractAll(int nHandle, INSTALLRUN* pRun, uint16_t nCount, const CHECKSUMS* pck)
{
    const FILEHEADER* pfh = pRun->pfh;
    for (uint16_t i = 0; i < nCount; ++i) {
        if (pfh[i].ulSize == 0)
            continue;
        for (uint16_t j = 0; j < i; ++j)
            if (pfh[j].ulSize != 0 && NamesMatch(pfh[j].szFileName, pfh[i].szFileName))
                RemoveInTarget(pRun, TargetFilePath(pRun->szPath, pRun->szTargetDir, pfh[j].szFileName));
        TargetFilePath(pRun->szPath, pRun->szTargetDir, pfh[i].szFileName);
        uint32_t ulCrc = 0;
        int nStatus = ExtractOne(nHandle, pRun, i, FileCrcSlot(pck, &ulCrc));
        if (nStatus == UNPACK_DONE)
            nStatus = CheckFileBytes(pck, i, pfh[i].szFileName, ulCrc);
        if (nStatus != UNPACK_DONE)
            return nStatus;
    }
    return UNPACK_DONE;
}

int StatusOfTarget(int rc)
{
    switch (rc) {
    case TARGET_READY:
        return UNPACK_DONE;
    case TARGET_NO_MEMORY:
        return UNPACK_NO_MEMORY;
    default:
        return UNPACK_CANNOT_CREATE;
    }
}

// Makes szTargetDir (a block, now the run's) the run's target, with one path
// buffer for every output file, so that clean-up needs no memory of its own.
int TakeTargetDir(INSTALLRUN* pRun, char* szTargetDir)
{
    pRun->szTargetDir = szTargetDir;
    // Every removal goes through the directory itself, wherever a command moves it.
    pRun->nTargetDir = plat::holddir(szTargetDir);
    if (pRun->nTargetDir < 0) {
        plat::eprintf("cannot read the target directory \"%s\"\n", szTargetDir);
        return UNPACK_IO_ERROR;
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
int PlaceFiles(int nHandle, const char* szTargetPath, INSTALLRUN* pRun, uint16_t nCount,
               const CHECKSUMS* pck)
{
    TARGETPLAN plan;
    int nStatus = StatusOfTarget(PlanTarget(szTargetPath, &plan));
    // A target that does not exist yet holds nothing under the output names.
    if (nStatus == UNPACK_DONE && plan.nToMake == 0) {
        nStatus = TakeTargetDir(pRun, plan.szExisting);
        plan.szExisting = nullptr;
        if (nStatus == UNPACK_DONE)
            nStatus = CheckOutputsAreFree(pRun, pRun->pfh, nCount);
    }
    if (nStatus == UNPACK_DONE)
        nStatus = CheckFreeSpace(plan.nToMake == 0 ? pRun->szTargetDir : plan.szExisting, plan.nToMake,
                                 pRun->pfh, nCount);
    if (nStatus == UNPACK_DONE && plan.nToMake != 0) {
        char* szTargetDir = nullptr;
        nStatus = StatusOfTarget(PrepareTarget(&plan, &szTargetDir, &pRun->made));
        if (nStatus == UNPACK_DONE)
            nStatus = TakeTargetDir(pRun, szTargetDir);
    }
    if (nStatus == UNPACK_DONE)
        nStatus = ExtractAll(nHandle, pRun, nCount, pck);
    ReleaseTargetPlan(&plan);
    return nStatus;
}

// Opens the package, checks it, its checksums and its head, places every
// file, then runs the commands; an UNPACK_ result.
int Install(const char* szTargetPath, const char* szFile, INSTALLRUN* pRun, uint16_t nCount,
            PMYEXEDATA pmed, uint16_t nCmdCount, uint32_t ulPos)
{
    int nHandle = plat::open(szFile, plat::OPEN_READ);
    if (nHandle < 0) {
        plat::eprintf("cannot open package \"%s\"\n", szFile);
        return UNPACK_NO_PACKAGE;
    }
    int32_t lLength = plat::filelength(nHandle);
    int nStatus = UNPACK_DONE;
    if (lLength < 0) {
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        nStatus = UNPACK_IO_ERROR;
    } else if (CheckPackageTables(szFile, pRun->pfh, nCount, pmed, nCmdCount, ulPos,
                                  static_cast<uint32_t>(lLength))
               != 0) {
        nStatus = UNPACK_BAD_PACKAGE;
    } else {
        CHECKSUMS ck;
        nStatus = PrepareExtraction(szFile, nHandle, static_cast<uint32_t>(lLength), pRun->pfh,
                                    nCount, ulPos, &ck);
        if (nStatus == UNPACK_DONE)
            nStatus = PlaceFiles(nHandle, szTargetPath, pRun, nCount, &ck);
        ReleaseChecksums(&ck);
    }
    plat::close(nHandle);
    if (nStatus != UNPACK_DONE)
        return nStatus;
    return StatusOfRun(ExecuteFile(szTargetPath, pRun->szTargetDir, pmed, nCmdCount));
}

}  // namespace

int UnpackFiles(const char* szTargetPath, const char* szFile)
{
    uint16_t nCount = 0;
    uint16_t nCmdCount = 0;
    uint32_t ulPos = 0;
    int rc = GetFilesInfoAndStartPos(szFile, nullptr, &nCount, nullptr, &nCmdCount, &ulPos);
    if (rc != LOCATE_FOUND)
        return StatusOfLocate(rc, szFile);

    // One spare byte keeps an empty table a valid block.
    PFILEHEADER pfh = static_cast<PFILEHEADER>(
        plat::malloc(static_cast<size_t>(nCount) * sizeof(FILEHEADER) + 1));
    PMYEXEDATA pmed = static_cast<PMYEXEDATA>(
        plat::malloc(static_cast<size_t>(nCmdCount) * sizeof(MYEXEDATA) + 1));
    INSTALLRUN run;
    TrackInstall(&run);
    run.pfh = pfh;
    int nStatus = UNPACK_DONE;
    if (pfh == nullptr || pmed == nullptr) {
        plat::eprintf("not enough memory for the tables of \"%s\"\n", szFile);
        nStatus = UNPACK_NO_MEMORY;
    } else {
        rc = GetFilesInfoAndStartPos(szFile, pfh, &nCount, pmed, &nCmdCount, &ulPos);
        if (rc != LOCATE_FOUND)
            nStatus = StatusOfLocate(rc, szFile);
        else
            nStatus = Install(szTargetPath, szFile, &run, nCount, pmed, nCmdCount, ulPos);
    }
    // From the final clean-up on, a break no longer changes the outcome.
    plat::holdbreaks();
    RemoveExtracted(&run);
    RemoveMadeLevels(&run.made);
    if (SomethingStays() && nStatus == UNPACK_DONE)
        nStatus = UNPACK_LEFT_BEHIND;
    plat::releasedir(run.nTargetDir);
    plat::releasedir(run.made.nBase);
    TrackInstall(nullptr);
    plat::free(run.szPath);
    plat::free(const_cast<char*>(run.szTargetDir));
    plat::free(pmed);
    plat::free(pfh);
    return nStatus;
}
