// Creating and removing directories (int 21h 39h, 3Ah). DOS refuses a name
// with a final separator, which callers may give.
#include "platform/dos/int21.h"
#include "platform/dos/path_text.h"
#include "platform/platform.h"

namespace plat {

int mkdir(const char* szPath)
{
    char achPath[DOS_PATH_SIZE];
    if (CopyWithoutFinalSeparator(szPath, achPath, sizeof achPath) < 0)
        return -1;
    return dos::DosResult(dos::MakeDirectory(achPath)) < 0 ? -1 : 0;
}

int rmdir(const char* szPath)
{
    char achPath[DOS_PATH_SIZE];
    if (CopyWithoutFinalSeparator(szPath, achPath, sizeof achPath) < 0)
        return -1;
    return dos::DosResult(dos::RemoveDirectory(achPath)) < 0 ? -1 : 0;
}

}  // namespace plat
