#include "platform/dos/exec_errors.h"

#include "platform/platform.h"

int SystemResultOfExecError(uint16_t unError)
{
    switch (unError) {
    case 2:   // file not found
    case 3:   // path not found
        return plat::SYSTEM_NOT_FOUND;
    case 5:   // access denied
    case 11:  // invalid format
        return plat::SYSTEM_NOT_RUNNABLE;
    case 8:   // insufficient memory
        return plat::SYSTEM_NO_MEMORY;
    default:
        return plat::SYSTEM_FAILED;
    }
}
