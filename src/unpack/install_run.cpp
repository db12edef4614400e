#include "unpack/install_run.h"

#include "platform/platform.h"
#include "unpack/entry_drives.h"
#include "unpack/run_report.h"
#include "unpack/target_path.h"

namespace {

INSTALLRUN* volatile g_pRun = nullptr;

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

void RemoveExtracted(INSTALLRUN* pRun)
{
    if (pRun->szPath == nullptr)
        return;
    while (pRun->nCreated != 0) {
        uint16_t j = static_cast<uint16_t>(pRun->nCreated - 1);
        const char* szPath = TargetFilePath(pRun->szPath, pRun->szTargetDir, pRun->pfh[j].szFileName);
        if (IsWrittenFile(&pRun->pfh[j]) && RemoveInTarget(pRun, szPath) < 0)
            ReportStays(szPath);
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
