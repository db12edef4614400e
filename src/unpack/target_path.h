#ifndef UNPACK_TARGET_PATH_H
#define UNPACK_TARGET_PATH_H

#include <stddef.h>

// The length of the drive designation ("X:") that starts sz, or 0.
size_t DriveLength(const char* sz);

// Writes the target path directly followed by szName into szOut, which
// must hold both and a NUL (the target path is a prefix, not a directory).
// Returns szOut.
char* TargetFilePath(char* szOut, const char* szTargetPath, const char* szName);

#endif
