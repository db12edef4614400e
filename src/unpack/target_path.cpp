/*
 * Joins path and name without adding a separator, and measures a leading drive designation.
 */
#include "unpack/target_path.h"

#include "platform/platform.h"

char* TargetFilePath(char* szOut, const char* szTargetPath, const char* szName)
{
    return plat::strcat(plat::strcpy(szOut, szTargetPath), szName);
}

size_t DriveLength(const char* sz)
{
    return plat::isletter(sz[0]) && sz[1] == ':' ? 2 : 0;
}
