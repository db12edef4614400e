// The installer upper-cases its arguments and writes '\' between components,
// while host file names are case-sensitive and use '/'. Each component is
// taken as written when it exists, else matched ignoring case.
#include "platform/host/host_paths.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

namespace plat {
namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

unsigned char LowerLetter(char c)
{
    return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

// True when szName has nLen bytes equal to pch apart from the case of a to z.
bool MatchesIgnoringCase(const char* szName, const char* pch, size_t nLen)
{
    for (size_t i = 0; i < nLen; ++i) {
        if (szName[i] == '\0' || LowerLetter(szName[i]) != LowerLetter(pch[i]))
            return false;
    }
    return szName[nLen] == '\0';
}

// szOut holds the directory (nDirLen bytes, or none for the current one)
// followed by a component of nLen bytes that does not exist as written.
// Replaces the component with the first entry in byte order that matches
// it ignoring case; leaves it alone when none does. Returns 0, or
// LOOKUP_UNREADABLE when the directory exists but cannot be read.
int ReplaceByCaseMatch(char* szOut, size_t nDirLen, size_t nLen)
{
    char* pComponent = szOut + nDirLen;
    char chSaved = *pComponent;
    *pComponent = '\0';
    DIR* pDir = opendir(nDirLen == 0 ? "." : szOut);
    *pComponent = chSaved;
    if (pDir == nullptr)
        return (errno == ENOENT || errno == ENOTDIR) ? 0 : LOOKUP_UNREADABLE;

    char szBest[256];
    bool bFound = false;
    while (struct dirent* pEntry = readdir(pDir)) {
        const char* szName = pEntry->d_name;
        if (nLen >= sizeof szBest || !MatchesIgnoringCase(szName, pComponent, nLen))
            continue;
        if (!bFound || ::strcmp(szName, szBest) < 0) {
            ::memcpy(szBest, szName, nLen + 1);
            bFound = true;
        }
    }
    closedir(pDir);
    if (bFound)
        ::memcpy(pComponent, szBest, nLen);
    return 0;
}

}  // namespace

int CompareIgnoringCase(const char* sz1, const char* sz2)
{
    size_t i = 0;
    while (sz1[i] != '\0' && LowerLetter(sz1[i]) == LowerLetter(sz2[i]))
        ++i;
    return static_cast<int>(LowerLetter(sz1[i])) - static_cast<int>(LowerLetter(sz2[i]));
}

int LookUpHostPath(const char* szPath, char* szOut, size_t nOut, int nFlags)
{
    if (nOut == 0)
        return -1;
    size_t nUsed = 0;
    if (IsSeparator(szPath[0])) {
        if (nOut < 2)
            return -1;
        szOut[nUsed++] = '/';
    }
    szOut[nUsed] = '\0';

    int rc = 0;
    const char* p = szPath;
    bool bTrailing = false;
    for (;;) {
        while (IsSeparator(*p)) {
            bTrailing = true;
            ++p;
        }
        if (*p == '\0')
            break;
        bTrailing = false;
        const char* pEnd = p;
        while (*pEnd != '\0' && !IsSeparator(*pEnd))
            ++pEnd;
        size_t nLen = static_cast<size_t>(pEnd - p);

        bool bNeedSlash = nUsed != 0 && szOut[nUsed - 1] != '/';
        size_t nDirLen = nUsed + (bNeedSlash ? 1 : 0);
        if (nDirLen + nLen + 1 > nOut)
            return -1;
        if (bNeedSlash)
            szOut[nUsed] = '/';
        ::memcpy(szOut + nDirLen, p, nLen);
        nUsed = nDirLen + nLen;
        szOut[nUsed] = '\0';

        const char* pRest = pEnd;
        while (IsSeparator(*pRest))
            ++pRest;
        bool bLast = *pRest == '\0';
        struct stat st;
        if (!(bLast && (nFlags & LOOKUP_KEEP_LAST)) && lstat(szOut, &st) != 0) {
            if (ReplaceByCaseMatch(szOut, nDirLen, nLen) != 0)
                rc = LOOKUP_UNREADABLE;
        }
        p = pEnd;
    }

    if (bTrailing && nUsed != 0 && szOut[nUsed - 1] != '/') {
        if (nUsed + 2 > nOut)
            return -1;
        szOut[nUsed++] = '/';
        szOut[nUsed] = '\0';
    }
    return rc;
}

int ResolveHostPath(const char* szPath, char* szOut, size_t nOut)
{
    int rc = LookUpHostPath(szPath, szOut, nOut, LOOKUP_EVERY_COMPONENT);
    return rc == -1 ? -1 : 0;
}

}  // namespace plat
