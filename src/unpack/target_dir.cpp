#include "unpack/target_dir.h"

#include "platform/platform.h"

namespace {

// Absolute paths are asked for in blocks of these sizes, the larger only
// when the smaller did not hold it.
const size_t kFirstFullPathSize = 128;
const size_t kLastFullPathSize = 4096;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The length of the drive designation that starts sz ("X:"), or 0.
size_t DriveLength(const char* sz)
{
    bool bLetter = (sz[0] >= 'A' && sz[0] <= 'Z') || (sz[0] >= 'a' && sz[0] <= 'z');
    return bLetter && sz[1] == ':' ? 2 : 0;
}

bool IsDots(const char* p, size_t n, size_t nDots)
{
    if (n != nDots)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (p[i] != '.')
            return false;
    return true;
}

// szTargetPath with a final separator where it needs one, in a new block.
char* NormalisedCopy(const char* szTargetPath)
{
    size_t nLen = plat::strlen(szTargetPath);
    bool bAdd = nLen != 0 && !IsSeparator(szTargetPath[nLen - 1]) && szTargetPath[nLen - 1] != ':';
    char* sz = static_cast<char*>(plat::malloc(nLen + 2));
    if (sz != nullptr) {
        plat::strcpy(sz, szTargetPath);
        if (bAdd)
            plat::strcat(sz, "\\");
    }
    return sz;
}

// Makes each missing level of szPath (which ends in a separator), counting
// them in pMade. The level being looked at is cut off at its end in place
// and put back afterwards. On failure szPath is cut in front of the level
// that failed, so that the levels made are its last ones.
int MakeLevels(char* szPath, MADELEVELS* pMade)
{
    size_t nStart = DriveLength(szPath);
    for (size_t i = nStart; szPath[i] != '\0'; ++i) {
        if (!IsSeparator(szPath[i]))
            continue;
        size_t nComponent = i - nStart;
        const char* pComponent = szPath + nStart;
        nStart = i + 1;
        if (nComponent == 0 || IsDots(pComponent, nComponent, 1))
            continue;
        // Below a level made now, ".." would lead to levels that the
        // clean-up could not find again from the target.
        if (IsDots(pComponent, nComponent, 2)) {
            if (pMade->nLevels == 0)
                continue;
            plat::eprintf("target path \"%s\" goes up out of a directory that it makes\n", szPath);
            szPath[i - nComponent] = '\0';
            return TARGET_CLIMBS;
        }
        char chSaved = szPath[i];
        szPath[i] = '\0';
        int rc = TARGET_READY;
        int nExists = plat::exists(szPath);
        if (nExists < 0) {
            plat::eprintf("cannot tell whether directory \"%s\" exists\n", szPath);
            rc = TARGET_CANNOT_TELL;
        } else if (nExists == 0) {
            if (plat::mkdir(szPath) != 0) {
                plat::eprintf("cannot create directory \"%s\"\n", szPath);
                rc = TARGET_CANNOT_CREATE;
            } else {
                pMade->nLevels = static_cast<uint16_t>(pMade->nLevels + 1);
            }
        }
        szPath[i] = chSaved;
        if (rc != TARGET_READY) {
            szPath[i - nComponent] = '\0';
            return rc;
        }
    }
    return TARGET_READY;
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

void RemoveMadeLevels(MADELEVELS* pMade)
{
    char* sz = pMade->szPath;
    if (sz == nullptr)
        return;
    size_t nFloor = DriveLength(sz);
    size_t nLen = plat::strlen(sz);
    while (pMade->nLevels != 0) {
        while (nLen > nFloor && IsSeparator(sz[nLen - 1]))
            --nLen;
        size_t nEnd = nLen;
        while (nLen > nFloor && !IsSeparator(sz[nLen - 1]))
            --nLen;
        if (nEnd == nLen)
            break;
        sz[nEnd] = '\0';
        if (!IsDots(sz + nLen, nEnd - nLen, 1)) {
            plat::rmdir(sz);
            pMade->nLevels = static_cast<uint16_t>(pMade->nLevels - 1);
        }
        sz[nLen] = '\0';
    }
    pMade->nLevels = 0;
}

int PrepareTarget(const char* szTargetPath, char** pszTargetDir, MADELEVELS* pMade)
{
    *pszTargetDir = nullptr;
    pMade->nLevels = 0;
    pMade->szPath = nullptr;
    char* szTyped = NormalisedCopy(szTargetPath);
    if (szTyped == nullptr) {
        plat::eprintf("not enough memory for the target path \"%s\"\n", szTargetPath);
        return TARGET_NO_MEMORY;
    }
    pMade->szPath = szTyped;
    int rc = MakeLevels(szTyped, pMade);
    if (rc == TARGET_READY) {
        bool bNoMemory = false;
        char* szFull = FullPathOf(szTyped, &bNoMemory);
        if (szFull != nullptr) {
            // From here the made levels are the last ones of the absolute form.
            pMade->szPath = szFull;
            *pszTargetDir = szFull;
        } else if (bNoMemory) {
            plat::eprintf("not enough memory for the target path \"%s\"\n", szTargetPath);
            rc = TARGET_NO_MEMORY;
        } else {
            plat::eprintf("target path \"%s\" is not a directory\n", szTyped);
            rc = TARGET_NOT_DIRECTORY;
        }
    }
    if (rc != TARGET_READY) {
        RemoveMadeLevels(pMade);
        pMade->szPath = nullptr;
    }
    plat::free(szTyped);
    return rc;
}
