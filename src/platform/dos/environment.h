// Reading the environment block that DOS gives the program: NUL-terminated
// NAME=value strings, an empty string, then (DOS 3 and later) a word count
// and the program's own path.
#ifndef PLATFORM_DOS_ENVIRONMENT_H
#define PLATFORM_DOS_ENVIRONMENT_H

#include <stdint.h>

// Copies the value of the variable szName into szValue (nSize bytes with the
// NUL); 0, or -1 when the variable is missing or its value does not fit.
int CopyEnvironmentValue(uint16_t unEnvironment, const char* szName, char* szValue, int nSize);
// Copies the program's path from behind the variables; an empty string
// when there is none or it does not fit.
void CopyProgramPath(uint16_t unEnvironment, char* szPath, int nSize);

#endif
