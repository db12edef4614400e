// The results of unpack, test and list mode. Each is the exit status the
// program ends with for it, so the main unit passes them on unchanged.
#ifndef UNPACK_UNPACK_RESULT_H
#define UNPACK_UNPACK_RESULT_H

#include "platform/startup_status.h"

enum {
    UNPACK_DONE = 0,           // installed; the extracted files were removed again
    UNPACK_NO_PACKAGE = 1,     // the package does not open; nothing ran
    UNPACK_BAD_PACKAGE = 2,    // not a valid package; nothing was extracted or run
    UNPACK_CANNOT_CREATE = 3,  // the target or an output file cannot be created; no command ran
    UNPACK_INPUT_ENDED = 4,    // standard input ended at the disk prompt
    UNPACK_NO_MEMORY = plat::STARTUP_NO_MEMORY,  // a table or work buffer does not fit the free store
    UNPACK_IO_ERROR = 6,       // a read or write failed
    UNPACK_INTERRUPTED = 11,   // a command was ended by a break; nothing more ran
    UNPACK_NO_INTERPRETER = 12,  // the command interpreter could not be started
    UNPACK_DAMAGED = 13,       // a file or the head fails its checksum; no command ran
    UNPACK_NO_SPACE = 14,      // the target drive is too small; nothing was written
    UNPACK_EXISTS = 15,        // an output path is taken; nothing was extracted or run
    UNPACK_LEFT_BEHIND = 17    // installed, but the clean-up could not remove all it made
};

#endif
