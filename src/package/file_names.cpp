/*
 * Defines the fixed file names once for all their users.
 */
#include "package/file_names.h"

const char g_szPackageName[] = "KORMIDEX.EXE";
const char g_szStubName[] = "pack.exe";
