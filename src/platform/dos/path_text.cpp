// Self-contained, so that the host tests need nothing else of the backend.
#include "platform/dos/path_text.h"

// Examines and builds DOS paths purely as text, without asking DOS whether they exist. The copying
// functions measure first and return -1 with the output untouched when the text and its
// terminating null do not fit. CopyDirectoryName and SearchPattern choose a suffix by how the name
// ends and leave the joining to JoinPath.
bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDrive(const char* szPath)
{
    return IsLetter(szPath[0]) && szPath[1] == ':';
}

size_t Length(const char* sz)
{
    size_t n = 0;
    while (sz[n] != '\0')
        ++n;
    return n;
}

void CopyBytes(char* pDst, const char* pSrc, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        pDst[i] = pSrc[i];
}

// True when szDir names its directory only up to a separator or a drive
// colon ("", "SUB\", "C:"), so that a name can follow directly.
bool EndsOpen(const char* szDir)
{
    size_t nLength = Length(szDir);
    return nLength == 0 || IsPathSeparator(szDir[nLength - 1]) || szDir[nLength - 1] == ':';
}

}  // namespace

bool IsCanonicalRoot(const char* szPath)
{
    // The tests run left to right, so a short string is never read past its null.
    return HasDrive(szPath) && IsPathSeparator(szPath[2]) && szPath[3] == '\0';
}

int CopyWithoutFinalSeparator(const char* szPath, char* achOut, size_t nSize)
{
    size_t nLength = Length(szPath);
    // The separator of a root must stay: "C:\SUB\" becomes "C:\SUB", but "C:\" and "\" are kept.
    size_t nRoot = HasDrive(szPath) ? 3 : 1;
    if (nLength > nRoot && IsPathSeparator(szPath[nLength - 1]))
        --nLength;
    if (nLength >= nSize)
        return -1;
    CopyBytes(achOut, szPath, nLength);
    achOut[nLength] = '\0';
    return 0;
}

int CopyDirectoryName(const char* szDir, char* achOut, size_t nSize)
{
    // "C:" becomes "C:." and "" becomes ".", while "SUB" stays as it is.
    return JoinPath(szDir, EndsOpen(szDir) ? "." : "", achOut, nSize);
}

int JoinPath(const char* szFirst, const char* szSecond, char* achOut, size_t nSize)
{
    size_t nFirst = Length(szFirst);
    size_t nSecond = Length(szSecond);
    if (nFirst + nSecond >= nSize)
        return -1;
    CopyBytes(achOut, szFirst, nFirst);
    // One byte more, to bring the terminating null along.
    CopyBytes(achOut + nFirst, szSecond, nSecond + 1);
    return 0;
}

int SearchPattern(const char* szDir, char* achOut, size_t nSize)
{
    const char* szAll = EndsOpen(szDir) ? "*.*" : "\\*.*";
    return JoinPath(szDir, szAll, achOut, nSize);
}

unsigned char PathDriveNumber(const char* szPath)
{
    if (!HasDrive(szPath))
        return 0;
    // Clearing bit 5 turns lower case into upper, so "c:" and "C:" both give 3.
    char c = static_cast<char>(szPath[0] & ~0x20);
    return static_cast<unsigned char>(c - 'A' + 1);
}
