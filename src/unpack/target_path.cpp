#include "unpack/target_path.h"

#include "platform/platform.h"

char* TargetFilePath(char* szOut, const char* szTargetPath, const char* szName)
{
    return plat::strcat(plat::strcpy(szOut, szTargetPath), szName);
}
