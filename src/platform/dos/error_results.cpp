/*
 * Sorts DOS error codes into the platform's results by comparing them with a few known ones; a
 * code that fits none becomes a general failure. RemovalResult builds on FoundResult and takes the
 * negated code, SystemResultOfExecError the plain positive one.
 */
#include "platform/dos/error_results.h"

#include "platform/platform.h"

namespace dos {

int FoundResult(int32_t lRaw)
{
    if (lRaw >= 0)
        return 1;
    if (lRaw == -ERROR_FILE_NOT_FOUND || lRaw == -ERROR_PATH_NOT_FOUND || lRaw == -ERROR_INVALID_DRIVE)
        return 0;
    return -1;
}

bool IsEndOfSearch(int32_t lRaw)
{
    return lRaw == -ERROR_FILE_NOT_FOUND || lRaw == -ERROR_NO_MORE_FILES;
}

bool IsInvalidDrive(int32_t lRaw)
{
    return lRaw == -ERROR_INVALID_DRIVE;
}

}  // namespace dos

int SystemResultOfExecError(uint16_t unError)
{
    switch (unError) {
    case dos::ERROR_FILE_NOT_FOUND:
    case dos::ERROR_PATH_NOT_FOUND:
        return plat::SYSTEM_NOT_FOUND;
    case dos::ERROR_ACCESS_DENIED:
    case dos::ERROR_BAD_FORMAT:
        return plat::SYSTEM_NOT_RUNNABLE;
    case dos::ERROR_NOT_ENOUGH_MEMORY:
        return plat::SYSTEM_NO_MEMORY;
    default:
        return plat::SYSTEM_FAILED;
    }
}

int RemovalResult(int32_t lRaw, bool bDirectory)
{
    if (lRaw >= 0)
        return 0;
    if (dos::FoundResult(lRaw) == 0)
        return plat::REMOVE_NOTHING_THERE;
    // Code 5 gives REMOVE_NOT_EMPTY for a directory but -1 for a file, which has no entries.
    return bDirectory && lRaw == -dos::ERROR_ACCESS_DENIED ? plat::REMOVE_NOT_EMPTY : -1;
}
