// What a failed exec of the command interpreter means for system().
#ifndef PLATFORM_DOS_EXEC_ERRORS_H
#define PLATFORM_DOS_EXEC_ERRORS_H

#include <stdint.h>

// The SYSTEM_* result for the DOS error code of a failed exec (or of the
// memory resize before it): 2, 3 not found; 5, 11 not runnable; 8 no memory;
// anything else failed.
int SystemResultOfExecError(uint16_t unError);

#endif
