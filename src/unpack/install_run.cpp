#include "unpack/install_run.h"

#include "platform/platform.h"
#include "unpack/entry_drives.h"
#include "unpack/target_path.h"

namespace {

INSTALLRUN* volatile g_pRun = nullptr;

}  // namespace

void TrackInstall(INSTALLRUN* pRun)
{
    if (pRun != nullptr) {
        pRun->szTargetDir = nullptr;
        pRun->szPath = nullptr;
        pRun->pfh = nullptr;
        pRun->nCreated = 0;
        pRun->nOutput = -1;
        pRun->szCopy = nullptr;
        pRun->made.pSpan = nullptr;
    }
    g_pRun = pRun;
}

void NoteOutput(int nHandle, const char* szCopy)
{
    INSTALLRUN* pRun = g_pRun;
    if (pRun == nullptr)
        return;
    pRun->szCopy = szCopy;
    pRun->nOutput = nHandle;
}

void NoteOutputClosed()
{
    INSTALLRUN* pRun = g_pRun;
    if (pRun == nullptr)
        return;
    pRun->nOutput = -1;
    pRun->szCopy = nullptr;
}

void RemoveExtracted(INSTALLRUN* pRun)
{
    if (pRun->szTargetDir == nullptr || pRun->szPath == nullptr)
        return;
    for (uint16_t j = 0; j < pRun->nCreated; ++j) {
        if (pRun->pfh[j].ulSize == 0)
            continue;
        plat::remove(TargetFilePath(pRun->szPath, pRun->szTargetDir, pRun->pfh[j].szFileName));
    }
}

void CleanUpAfterBreak()
{
    RestoreEntryDrives();
    INSTALLRUN* pRun = g_pRun;
    if (pRun != nullptr) {
        // DOS must not remove a file that is still open.
        if (pRun->nOutput >= 0)
            plat::close(pRun->nOutput);
        if (pRun->szCopy != nullptr)
            plat::remove(pRun->szCopy);
        RemoveExtracted(pRun);
        RemoveMadeLevels(&pRun->made);
    }
    ReportInterrupted();
}

void ReportInterrupted()
{
    plat::eprintf("interrupted; the files extracted so far were removed\n");
}
