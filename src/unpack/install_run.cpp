#include "unpack/install_run.h"

#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/entry_drives.h"
#include "unpack/run_report.h"
#include "unpack/target_path.h"
#include "unpack/unpack_result.h"

namespace {

INSTALLRUN* volatile g_pRun = nullptr;

// Removes szPath, an output of the run, reporting it when it stays.
void RemoveOutput(INSTALLRUN* pRun, const char* szPath)
{
    if (RemoveInTarget(pRun, szPath) < 0)
        ReportStays(szPath);
}

}  // namespace

void TrackInstall(INSTALLRUN* pRun)
{
    if (pRun != nullptr) {
        plat::memset(static_cast<void*>(pRun), 0, sizeof *pRun);
        pRun->nOutput = -1;
        pRun->nTargetDir = -1;
        pRun->made.nBase = -1;
        StartRunReport();
    }
    g_pRun = pRun;
}

int CreateOutput(const char* szPath, uint16_t nRecord)
{
    INSTALLRUN* pRun = g_pRun;
    plat::holdbreaks();
    if (pRun != nullptr) {
        if (nRecord != 0)
            pRun->nCreated = nRecord;
        else
            pRun->szCopy = szPath;
    }
    int nHandle = plat::open(szPath, plat::OPEN_CREATE_NEW);
    if (pRun != nullptr) {
        pRun->nOutput = nHandle;
        if (nHandle < 0) {
            // What is under the name is not this run's; the records before
            // it that were not created have size 0.
            if (nRecord != 0)
                pRun->nCreated = static_cast<uint16_t>(nRecord - 1);
            pRun->szCopy = nullptr;
        }
    }
    plat::letbreaks();
    return nHandle;
}

int CloseOutput(int nHandle, const char* szRemove)
{
    INSTALLRUN* pRun = g_pRun;
    plat::holdbreaks();
    int rc = plat::close(nHandle);
    if (szRemove != nullptr)
        RemoveInTarget(pRun, szRemove);
    if (pRun != nullptr) {
        pRun->nOutput = -1;
        pRun->szCopy = nullptr;
    }
    plat::letbreaks();
    return rc;
}

int RemoveInTarget(const INSTALLRUN* pRun, const char* szPath)
{
    if (pRun == nullptr)
        return plat::removein(-1, szPath, szPath);
    return plat::removein(pRun->nTargetDir, szPath, szPath + plat::strlen(pRun->szTargetDir));
}

int KeepRunTables(INSTALLRUN* pRun, LOADEDPACKAGE* pPkg, RUNTABLES* pTables)
{
    const PACKAGETABLES* pt = &pPkg->tables;
    // The tables of a head of at most 32,768 bytes (package_check) take at
    // most 32,693 bytes in this form: g_buf holds them.
    uint16_t unSize = PackRunTables(pt->pfh, pt->nCount, pt->pmed, pt->nCmdCount, reinterpret_cast<char*>(g_buf),
                                    pTables);
    plat::holdbreaks();
    pRun->pTables = pTables;
    pRun->pfh = nullptr;
    // Released first, so that the block taken next can take their place.
    UnloadPackage(pPkg);
    char* szOldDir = const_cast<char*>(pRun->szTargetDir);
    uint16_t nDir = static_cast<uint16_t>(plat::strlen(szOldDir) + 1);
    // The form, then the target directory and the room for a path under it.
    char* pBlock = static_cast<char*>(plat::malloc(unSize + nDir + nDir - 1 + FILE_NAME_SIZE));
    if (pBlock != nullptr) {
        MoveRunTables(pTables, pBlock, unSize);
        char* szDir = pBlock + unSize;
        plat::memcpy(szDir, szOldDir, nDir);
        MoveMadeLevels(&pRun->made, szOldDir, szDir);
        pRun->szTargetDir = szDir;
        plat::free(szOldDir);
        plat::free(pRun->szPath);
        pRun->szPath = szDir + nDir;
    }
    plat::letbreaks();
    if (pBlock != nullptr)
        return UNPACK_DONE;
    plat::eprintf("not enough memory to run the commands\n");
    return UNPACK_NO_MEMORY;
}

void RemoveExtracted(INSTALLRUN* pRun)
{
    if (pRun->szPath == nullptr)
        return;
    char* szPath = pRun->szPath;
    RUNTABLES* pTables = pRun->pTables;
    if (pTables != nullptr) {
        char* szName = szPath + plat::strlen(plat::strcpy(szPath, pRun->szTargetDir));
        while (pTables->nNamesEnd != 0) {
            uint16_t n = LastName(pTables, szName);
            RemoveOutput(pRun, szPath);
            pTables->nNamesEnd = n;
        }
        return;
    }
    while (pRun->nCreated != 0) {
        uint16_t j = static_cast<uint16_t>(pRun->nCreated - 1);
        if (IsWrittenFile(&pRun->pfh[j]))
            RemoveOutput(pRun, TargetFilePath(szPath, pRun->szTargetDir, pRun->pfh[j].szFileName));
        pRun->nCreated = j;
    }
}

void CleanUpAfterBreak()
{
    RestoreEntryDrives();
    INSTALLRUN* pRun = g_pRun;
    NoteBreak();
    if (pRun != nullptr) {
        // DOS must not remove a file that is still open.
        if (pRun->nOutput >= 0)
            plat::close(pRun->nOutput);
        const char* szCopy = pRun->szCopy;
        if (szCopy != nullptr)
            RemoveInTarget(pRun, szCopy);
        RemoveExtracted(pRun);
        RemoveMadeLevels(&pRun->made);
    }
    if (!SomethingStays())
        ReportInterrupted();
}
