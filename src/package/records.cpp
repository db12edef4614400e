/*
 * Defines the fixed names; the header's extern declarations give these constants external linkage.
 */
#include "package/records.h"

const char g_szPackageName[] = "KORMIDEX.EXE";
const char g_szStubName[] = "pack.exe";
