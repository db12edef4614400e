#include "unpack/install_run.h"

#include "platform/platform.h"
#include "unpack/target_path.h"

namespace {

INSTALLRUN* volatile g_pRun = nullptr;

// The file name behind the last separator of szPath.
const char* BareName(const char* szPath)
{
    const char* szName = szPath;
    for (const char* p = szPath; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            szName = p + 1;
    return szName;
}

// Removes szPath, an output in the target directory: through the held
// directory when the run has one.
int RemoveOutput(const INSTALLRUN* pRun, const char* szPath)
{
    if (pRun != nullptr && pRun->nTargetDir >= 0)
        return plat::removein(pRun->nTargetDir, BareName(szPath));
    return plat::remove(szPath) == 0 ? 0 : -1;
}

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
        pRun->nTargetDir = -1;
        pRun->nStays = 0;
        pRun->lFirstStay = -1;
        pRun->made.pSpan = nullptr;
        pRun->made.nBase = -1;
        pRun->made.nStays = 0;
        pRun->made.pStaySpan = nullptr;
    }
    g_pRun = pRun;
}

int CreateExtracted(INSTALLRUN* pRun, uint16_t i)
{
    plat::holdbreaks();
    uint16_t nBefore = pRun->nCreated;
    pRun->nCreated = static_cast<uint16_t>(i + 1);
    int nHandle = plat::open(pRun->szPath, plat::OPEN_CREATE_NEW);
    if (nHandle < 0)
        pRun->nCreated = nBefore;  // what is under the name is not this run's
    else
        pRun->nOutput = nHandle;
    plat::letbreaks();
    return nHandle;
}

int CreateNeededCopy(const char* szTarget)
{
    INSTALLRUN* pRun = g_pRun;
    plat::holdbreaks();
    if (pRun != nullptr)
        pRun->szCopy = szTarget;
    int nHandle = plat::open(szTarget, plat::OPEN_CREATE_NEW);
    if (pRun != nullptr) {
        if (nHandle < 0)
            pRun->szCopy = nullptr;
        else
            pRun->nOutput = nHandle;
    }
    plat::letbreaks();
    return nHandle;
}

int CloseOutput(int nHandle)
{
    INSTALLRUN* pRun = g_pRun;
    plat::holdbreaks();
    int rc = plat::close(nHandle);
    if (pRun != nullptr)
        pRun->nOutput = -1;
    plat::letbreaks();
    return rc;
}

void FinishNeededCopy(const char* szTarget, bool bRemove)
{
    INSTALLRUN* pRun = g_pRun;
    plat::holdbreaks();
    if (bRemove)
        RemoveOutput(pRun, szTarget);
    if (pRun != nullptr)
        pRun->szCopy = nullptr;
    plat::letbreaks();
}

void RemoveExtracted(INSTALLRUN* pRun)
{
    if (pRun->szTargetDir == nullptr || pRun->szPath == nullptr)
        return;
    for (;;) {
        plat::holdbreaks();
        uint16_t n = pRun->nCreated;
        if (n == 0) {
            plat::letbreaks();
            break;
        }
        uint16_t j = static_cast<uint16_t>(n - 1);
        if (pRun->pfh[j].ulSize != 0 && plat::removein(pRun->nTargetDir, pRun->pfh[j].szFileName) < 0) {
            if (pRun->nStays++ == 0)
                pRun->lFirstStay = j;
        }
        pRun->nCreated = j;
        plat::letbreaks();
    }
}

void PrintLeftBehind(const char* szPath, uint16_t nOthers, bool bInterrupted)
{
    const char* szHead = bInterrupted ? "interrupted; " : "";
    if (nOthers == 0)
        plat::eprintf("%scannot remove \"%s\", which this run made; it stays\n", szHead, szPath);
    else
        plat::eprintf("%scannot remove \"%s\" and %u more entries that this run made; they stay\n", szHead,
                      szPath, static_cast<unsigned>(nOthers));
}

bool ReportLeftBehind(INSTALLRUN* pRun, bool bInterrupted)
{
    uint16_t nFiles = pRun->nStays;
    uint16_t nLevels = pRun->made.nStays;
    if (nFiles == 0 && nLevels == 0)
        return false;
    if (nFiles != 0 && pRun->lFirstStay >= 0 && pRun->szPath != nullptr) {
        const char* szName = pRun->pfh[pRun->lFirstStay].szFileName;
        PrintLeftBehind(TargetFilePath(pRun->szPath, pRun->szTargetDir, szName),
                        static_cast<uint16_t>(nFiles - 1 + nLevels), bInterrupted);
    } else {
        ReportStayingLevel(&pRun->made, nFiles, bInterrupted);
    }
    return true;
}

void ReleaseRunDirectories(INSTALLRUN* pRun)
{
    plat::releasedir(pRun->nTargetDir);
    pRun->nTargetDir = -1;
    plat::releasedir(pRun->made.nBase);
    pRun->made.nBase = -1;
}

void CleanUpAfterBreak()
{
    INSTALLRUN* pRun = g_pRun;
    if (pRun != nullptr) {
        // DOS must not remove a file that is still open.
        if (pRun->nOutput >= 0)
            plat::close(pRun->nOutput);
        pRun->nOutput = -1;
        if (pRun->szCopy != nullptr)
            RemoveOutput(pRun, pRun->szCopy);
        pRun->szCopy = nullptr;
        RemoveExtracted(pRun);
        RemoveMadeLevels(&pRun->made);
        if (ReportLeftBehind(pRun, true))
            return;
    }
    ReportInterrupted();
}

void ReportInterrupted()
{
    plat::eprintf("interrupted; the files extracted so far were removed\n");
}
