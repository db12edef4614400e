// The fixed names of the package and of its stub, both in the current directory.
#ifndef PACKAGE_FILE_NAMES_H
#define PACKAGE_FILE_NAMES_H

extern const char g_szPackageName[];  // "KORMIDEX.EXE"
extern const char g_szStubName[];     // "pack.exe"

#endif
