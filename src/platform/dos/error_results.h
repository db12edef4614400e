// The DOS error codes and the one place where they are read: what a
// wrapper's result (see int21.h: minus the error code on failure) means for
// the platform's results.
#ifndef PLATFORM_DOS_ERROR_RESULTS_H
#define PLATFORM_DOS_ERROR_RESULTS_H

#include <stdint.h>

namespace dos {

enum {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_BAD_FORMAT = 11,
    ERROR_INVALID_DRIVE = 15,
    ERROR_NO_MORE_FILES = 18
};

// Any DOS error code is -1, any success the value DOS returned.
inline int32_t DosResult(int32_t lRaw)
{
    return lRaw < 0 ? -1 : lRaw;
}

// An existence answer: 1 when DOS found the name, 0 when it reports the
// file, the path or the drive missing, -1 for any other failure (a drive
// that fails to read, say).
int FoundResult(int32_t lRaw);

// True when a directory search (4Eh, 4Fh) failed only because no more
// entries match.
bool IsEndOfSearch(int32_t lRaw);

// True when a call failed because its drive does not exist.
bool IsInvalidDrive(int32_t lRaw);

}  // namespace dos

// The result of a removal (41h, 3Ah) for removein and rmdirin: 0,
// REMOVE_NOTHING_THERE when the file, its path or its drive is missing
// (as FoundResult has it), and for a directory (bDirectory)
// REMOVE_NOT_EMPTY on "access denied", which DOS gives for one that holds
// entries; -1 for anything else.
int RemovalResult(int32_t lRaw, bool bDirectory);

// The SYSTEM_* result for the DOS error code of a failed exec (or of the
// memory resize before it): not found when the file or its path is missing,
// not runnable when access is denied or the format is bad, no memory when
// memory is short; anything else failed.
int SystemResultOfExecError(uint16_t unError);

#endif
