// The absolute form of a directory through DOS's canonical name (int 21h
// 60h, DOS 3.0 and later), which resolves the drive, that drive's current
// directory, "." and ".."; an attribute lookup then checks that it is a
// directory.
#include "platform/dos/int21.h"
#include "platform/dos/path_text.h"
#include "platform/platform.h"

namespace plat {
namespace {

enum { ATTRIBUTE_DIRECTORY = 0x10 };

}  // namespace

int fullpath(const char* szDir, char* szOut, size_t nSize)
{
    char achDir[DOS_PATH_SIZE];
    char achCanonical[dos::CANONICAL_SIZE];
    if (CopyDirectoryName(szDir, achDir, sizeof achDir) < 0
        || dos::DosResult(dos::CanonicalName(achDir, achCanonical)) < 0)
        return -1;
    // DOS gives a root with its separator and any other directory without.
    const char* szSeparator = "";
    if (!IsCanonicalRoot(achCanonical)) {
        int32_t lAttributes = dos::DosResult(dos::GetAttributes(achCanonical));
        if (lAttributes < 0 || (lAttributes & ATTRIBUTE_DIRECTORY) == 0)
            return -1;
        szSeparator = "\\";
    }
    return JoinPath(achCanonical, szSeparator, szOut, nSize);
}

}  // namespace plat
