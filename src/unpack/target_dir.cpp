#include "unpack/target_dir.h"

#include "package/name_rules.h"
#include "platform/platform.h"
#include "unpack/run_report.h"
#include "unpack/target_path.h"
#include "unpack/unpack_result.h"

namespace {

// Absolute paths are asked for in blocks of these sizes, the larger only
// when the smaller did not hold it.
const size_t kFirstFullPathSize = 128;
const size_t kLastFullPathSize = 4096;

int NoMemoryForTarget(const char* szPath)
{
    plat::eprintf("not enough memory for the target path \"%s\"\n", szPath);
    return UNPACK_NO_MEMORY;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// szTargetPath with a final separator where it needs one, in a new block;
// a final ':' needs none where it ends a drive.
char* NormalisedCopy(const char* szTargetPath, bool bDriveLetters)
{
    size_t nLen = plat::strlen(szTargetPath);
    bool bAdd = nLen != 0 && !IsSeparator(szTargetPath[nLen - 1])
                && (szTargetPath[nLen - 1] != ':' || !bDriveLetters);
    char* sz = static_cast<char*>(plat::malloc(nLen + 2));
    if (sz != nullptr) {
        plat::strcpy(sz, szTargetPath);
        if (bAdd)
            plat::strcat(sz, "\\");
    }
    return sz;
}

// Takes hold of the level above the first one this run makes: szPath up to
// nBegin ("" is the current directory).
void HoldBase(char* szPath, size_t nBegin, MADELEVELS* pMade)
{
    if (pMade->nBase >= 0)
        return;
    char chSaved = szPath[nBegin];
    szPath[nBegin] = '\0';
    pMade->nBase = plat::holddir(szPath);
    szPath[nBegin] = chSaved;
}

// 0 when the drive that szTargetPath names can take the files, else
// UNPACK_CANNOT_CREATE after one line. *pbLetters tells whether "X:" names a
// drive at all.
int CheckDrive(const char* szTargetPath, bool* pbLetters)
{
    *pbLetters = true;
    if (DriveLength(szTargetPath) == 0)
        return UNPACK_DONE;
    int nState = plat::drivestate(szTargetPath[0]);
    if (nState == plat::DRIVE_MISSING || nState == plat::DRIVE_NOT_READY) {
        plat::eprintf("target path \"%s\" names drive %c:, which %s\n", szTargetPath, szTargetPath[0] & ~0x20,
                      nState == plat::DRIVE_MISSING ? "does not exist" : "is not ready");
        return UNPACK_CANNOT_CREATE;
    }
    *pbLetters = nState != plat::DRIVE_NO_LETTERS;
    return UNPACK_DONE;
}

// Goes through the levels of szPath (which ends in a separator) from
// nStart on, each cut off at its end in place while it is handled. Without
// pMade it finds the first level that does not exist, every level behind
// it being missing too; with pMade it makes each level (their parents exist
// by then), the typed stretch of pMade growing by each one made.
int WalkLevels(char* szPath, size_t nStart, TARGETPLAN* pPlan, MADELEVELS* pMade)
{
    for (size_t i = nStart; szPath[i] != '\0'; ++i) {
        if (!IsSeparator(szPath[i]))
            continue;
        size_t nComponent = i - nStart;
        size_t nBegin = nStart;
        nStart = i + 1;
        if (nComponent == 0 || IsDots(szPath + nBegin, nComponent, 1))
            continue;
        // Below a level made now, ".." would lead to levels that the
        // clean-up could not find again from the target.
        if (IsDots(szPath + nBegin, nComponent, 2)) {
            if (pPlan->nToMake == 0)
                continue;
            plat::eprintf("target path \"%s\" goes up out of a directory that it makes\n", szPath);
            return UNPACK_CANNOT_CREATE;
        }
        if (pMade == nullptr && pPlan->nToMake != 0) {
            ++pPlan->nToMake;
            continue;
        }
        char chSaved = szPath[i];
        szPath[i] = '\0';
        int rc = UNPACK_DONE;
        if (pMade != nullptr) {
            // A level is noted before it is made, breaks held, so that a
            // break never finds one of this run's levels unnoted.
            LEVELSPAN* pSpan = &pMade->aSpan[0];
            plat::holdbreaks();
            HoldBase(szPath, pSpan->nFirst, pMade);
            size_t nBefore = pSpan->nEnd;
            pSpan->nEnd = i;
            if (plat::mkdir(szPath) != 0) {
                pSpan->nEnd = nBefore;  // what is there now is not this run's
                rc = UNPACK_CANNOT_CREATE;
            }
            plat::letbreaks();
            if (rc != UNPACK_DONE)
                plat::eprintf("cannot create directory \"%s\"\n", szPath);
        } else {
            int nExists = plat::exists(szPath);
            if (nExists < 0) {
                plat::eprintf("cannot tell whether directory \"%s\" exists\n", szPath);
                rc = UNPACK_CANNOT_CREATE;
            } else if (nExists == 0) {
                pPlan->nFirstMissing = nBegin;
                pPlan->nToMake = 1;
            }
        }
        szPath[i] = chSaved;
        if (rc != UNPACK_DONE)
            return rc;
    }
    return UNPACK_DONE;
}

// The stretch of the last nLevels components of szFull (which ends in a
// separator and holds no "." or "..").
void LastLevels(char* szFull, uint16_t nLevels, LEVELSPAN* pSpan)
{
    pSpan->szPath = szFull;
    pSpan->nFirst = 0;
    pSpan->nEnd = 0;
    if (nLevels == 0)
        return;
    size_t nFloor = DriveLength(szFull);
    size_t nEnd = plat::strlen(szFull);
    while (nEnd > nFloor && IsSeparator(szFull[nEnd - 1]))
        --nEnd;
    size_t nBegin = nEnd;
    for (uint16_t j = 0; j < nLevels && nBegin > nFloor; ++j) {
        while (nBegin > nFloor && IsSeparator(szFull[nBegin - 1]))
            --nBegin;
        while (nBegin > nFloor && !IsSeparator(szFull[nBegin - 1]))
            --nBegin;
    }
    pSpan->nFirst = nBegin;
    pSpan->nEnd = nEnd;
}

// The absolute form of the directory szDir in a new block, or null; *pbNoMemory
// tells a failed allocation from a directory that has no absolute form.
char* FullPathOf(const char* szDir, bool* pbNoMemory)
{
    *pbNoMemory = false;
    for (size_t nSize = kFirstFullPathSize; nSize <= kLastFullPathSize; nSize *= 2) {
        char* sz = static_cast<char*>(plat::malloc(nSize));
        if (sz == nullptr) {
            *pbNoMemory = true;
            return nullptr;
        }
        if (plat::fullpath(szDir, sz, nSize) == 0)
            return sz;
        plat::free(sz);
    }
    return nullptr;
}

}  // namespace

void MoveMadeLevels(MADELEVELS* pMade, const char* szFrom, char* szTo)
{
    LEVELSPAN* pSpan = pMade->pSpan;
    if (pSpan != nullptr && pSpan->szPath == szFrom)
        pSpan->szPath = szTo;
}

void RemoveMadeLevels(MADELEVELS* pMade)
{
    LEVELSPAN* pSpan = pMade->pSpan;
    if (pSpan == nullptr || pSpan->szPath == nullptr)
        return;
    char* sz = pSpan->szPath;
    const size_t nFirst = pSpan->nFirst;
    for (;;) {
        size_t nEnd = pSpan->nEnd;
        if (nEnd <= nFirst)
            break;
        size_t nStart = nEnd;
        while (nStart > nFirst && !IsSeparator(sz[nStart - 1]))
            --nStart;
        if (nEnd > nStart && !IsDots(sz + nStart, nEnd - nStart, 1)) {
            char chSaved = sz[nEnd];
            sz[nEnd] = '\0';
            // Without a held base (it could not be taken) the path is all there is.
            if (plat::rmdirin(pMade->nBase, sz, sz + nFirst) < 0)
                ReportStays(sz);
            sz[nEnd] = chSaved;
        }
        size_t nParent = nStart;
        while (nParent > nFirst && IsSeparator(sz[nParent - 1]))
            --nParent;
        pSpan->nEnd = nParent > nFirst ? nParent : 0;
    }
}

int PlanTarget(const char* szTargetPath, TARGETPLAN* pPlan)
{
    pPlan->szTyped = nullptr;
    pPlan->szExisting = nullptr;
    pPlan->nFirstMissing = 0;
    pPlan->nToMake = 0;
    bool bLetters = true;
    int rc = CheckDrive(szTargetPath, &bLetters);
    if (rc != UNPACK_DONE)
        return rc;
    char* szTyped = NormalisedCopy(szTargetPath, bLetters);
    if (szTyped == nullptr) {
        return NoMemoryForTarget(szTargetPath);
    }
    pPlan->szTyped = szTyped;
    rc = WalkLevels(szTyped, bLetters ? DriveLength(szTyped) : 0, pPlan, nullptr);
    if (rc != UNPACK_DONE)
        return rc;
    // The deepest level that exists: the whole path, or the part in front
    // of the first missing level.
    size_t nExisting = pPlan->nToMake == 0 ? plat::strlen(szTyped) : pPlan->nFirstMissing;
    char chSaved = szTyped[nExisting];
    szTyped[nExisting] = '\0';
    bool bNoMemory = false;
    pPlan->szExisting = FullPathOf(szTyped, &bNoMemory);
    szTyped[nExisting] = chSaved;
    if (pPlan->szExisting != nullptr)
        return UNPACK_DONE;
    if (bNoMemory) {
        return NoMemoryForTarget(szTargetPath);
    }
    if (pPlan->nToMake == 0) {
        plat::eprintf("target path \"%s\" is not a directory\n", szTyped);
        return UNPACK_CANNOT_CREATE;
    }
    // What stands in front of the first missing level is no directory.
    size_t nEnd = pPlan->nFirstMissing;
    while (!IsSeparator(szTyped[nEnd]))
        ++nEnd;
    szTyped[nEnd] = '\0';
    plat::eprintf("cannot create directory \"%s\"\n", szTyped);
    return UNPACK_CANNOT_CREATE;
}

void ReleaseTargetPlan(TARGETPLAN* pPlan)
{
    plat::free(pPlan->szTyped);
    plat::free(pPlan->szExisting);
    pPlan->szTyped = nullptr;
    pPlan->szExisting = nullptr;
}

int PrepareTarget(TARGETPLAN* pPlan, char** pszTargetDir, MADELEVELS* pMade)
{
    *pszTargetDir = nullptr;
    pMade->pSpan = nullptr;
    pMade->nBase = -1;
    char* szTyped = pPlan->szTyped;
    LEVELSPAN* pTyped = &pMade->aSpan[0];
    pTyped->szPath = szTyped;
    pTyped->nFirst = pPlan->nFirstMissing;
    pTyped->nEnd = 0;
    pMade->pSpan = pTyped;
    int rc = pPlan->nToMake == 0 ? UNPACK_DONE : WalkLevels(szTyped, pPlan->nFirstMissing, pPlan, pMade);
    if (rc == UNPACK_DONE) {
        bool bNoMemory = false;
        char* szFull = FullPathOf(szTyped, &bNoMemory);
        if (szFull != nullptr) {
            // From here the made levels are the last ones of the absolute form.
            LastLevels(szFull, pPlan->nToMake, &pMade->aSpan[1]);
            pMade->pSpan = &pMade->aSpan[1];
            *pszTargetDir = szFull;
        } else if (bNoMemory) {
            rc = NoMemoryForTarget(szTyped);
        } else {
            plat::eprintf("target path \"%s\" is not a directory\n", szTyped);
            rc = UNPACK_CANNOT_CREATE;
        }
    }
    if (rc != UNPACK_DONE) {
        plat::holdbreaks();
        RemoveMadeLevels(pMade);
        pMade->pSpan = nullptr;
        plat::letbreaks();
    }
    return rc;
}
