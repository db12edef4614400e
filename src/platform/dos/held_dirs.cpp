// Held directories on DOS: DOS has no links and a program's directories are
// not renamed under it, so a held directory is its absolute form, taken
// once (a later CD or drive change does not move it), and removals are
// int 21h 41h and 3Ah on that form joined with the name.
#include "platform/dos/int21.h"
#include "platform/dos/path_text.h"
#include "platform/platform.h"

namespace plat {
namespace {

enum { HELD_LIMIT = 2 };  // the target directory, and the level above those a run makes
enum { ERROR_ACCESS_DENIED = 5 };

char s_aachHeld[HELD_LIMIT][DOS_PATH_SIZE];

bool IsHeld(int nDir)
{
    return nDir >= 0 && nDir < HELD_LIMIT && s_aachHeld[nDir][0] != '\0';
}

// The one place where a failed removal becomes a result; DOS refuses to
// remove a directory that holds entries with "access denied".
int RemovalResult(int32_t lRaw, bool bDirectory)
{
    if (lRaw >= 0)
        return 0;
    if (lRaw == -dos::ERROR_FILE_NOT_FOUND || lRaw == -dos::ERROR_PATH_NOT_FOUND)
        return REMOVE_NOTHING_THERE;
    if (bDirectory && lRaw == -ERROR_ACCESS_DENIED)
        return REMOVE_NOT_EMPTY;
    return -1;
}

}  // namespace

int holddir(const char* szDir)
{
    for (int n = 0; n < HELD_LIMIT; ++n)
        if (s_aachHeld[n][0] == '\0') {
            if (fullpath(szDir, s_aachHeld[n], DOS_PATH_SIZE) == 0)
                return n;
            s_aachHeld[n][0] = '\0';
            return -1;
        }
    return -1;
}

void releasedir(int nDir)
{
    if (IsHeld(nDir))
        s_aachHeld[nDir][0] = '\0';
}

int removein(int nDir, const char* szName)
{
    char achPath[DOS_PATH_SIZE];
    if (!IsHeld(nDir) || JoinPath(s_aachHeld[nDir], szName, achPath, sizeof achPath) < 0)
        return -1;
    return RemovalResult(dos::DeleteFile(achPath), false);
}

int rmdirin(int nDir, const char* szSub)
{
    char achPath[DOS_PATH_SIZE];
    if (!IsHeld(nDir) || JoinPath(s_aachHeld[nDir], szSub, achPath, sizeof achPath) < 0)
        return -1;
    size_t nEnd = strlen(achPath);
    while (nEnd > 3 && IsPathSeparator(achPath[nEnd - 1]))
        achPath[--nEnd] = '\0';
    return RemovalResult(dos::RemoveDirectory(achPath), true);
}

}  // namespace plat
