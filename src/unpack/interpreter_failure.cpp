/*
 * Builds the one line printed when the command interpreter did not start. A missing COMSPEC gets
 * its own text; otherwise the line quotes COMSPEC and takes its reason from a switch over the
 * start result.
 */
#include "unpack/interpreter_failure.h"

#include "platform/platform.h"

namespace {

const char* ReasonOf(int nSystemResult)
{
    switch (nSystemResult) {
    case plat::SYSTEM_NOT_FOUND:
        return "it does not exist";
    case plat::SYSTEM_NOT_RUNNABLE:
        return "it cannot be run";
    case plat::SYSTEM_NO_MEMORY:
        return "not enough memory to start it";
    default:
        return "it could not be started";
    }
}

}  // namespace

void ReportInterpreterFailure(int nSystemResult)
{
    const char* szComspec = plat::getcomspec();
    // An unset or empty COMSPEC counts as missing whatever nSystemResult says, so a null pointer
    // never reaches the %s below.
    if (nSystemResult == plat::SYSTEM_NO_COMSPEC || szComspec == nullptr || szComspec[0] == '\0')
        plat::eprintf("cannot start the command interpreter: COMSPEC is not set;"
                      " no further command was run\n");
    else
        plat::eprintf("cannot start the command interpreter \"%s\" named by COMSPEC: %s;"
                      " no further command was run\n",
                      szComspec, ReasonOf(nSystemResult));
}
