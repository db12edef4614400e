// Exit statuses of the program, in both modes. Those of unpack, test and
// list mode are the unpack results themselves.
#ifndef MAINUNIT_EXIT_STATUS_H
#define MAINUNIT_EXIT_STATUS_H

#include "platform/startup_status.h"
#include "unpack/unpack_result.h"

enum {
    EXIT_DONE = UNPACK_DONE,                     // installed; or package written with every file
    EXIT_NO_PACKAGE = UNPACK_NO_PACKAGE,         // unpack: the package file does not open
    EXIT_BAD_PACKAGE = UNPACK_BAD_PACKAGE,       // unpack: not a valid package; nothing was done
    EXIT_CANNOT_CREATE = UNPACK_CANNOT_CREATE,   // unpack: an output file cannot be created
    EXIT_INPUT_ENDED = UNPACK_INPUT_ENDED,       // unpack: standard input ended at the disk prompt
    EXIT_NO_MEMORY = plat::STARTUP_NO_MEMORY,    // either: the free store cannot hold a table
    EXIT_IO_ERROR = UNPACK_IO_ERROR,             // either: a read or write failed
    EXIT_NO_SCRIPT = 7,                          // pack: the pack script does not open
    EXIT_MISSING_FILE = 8,                       // pack: a listed file does not open
    EXIT_REFUSED = 9,                            // pack: the script or stub cannot make a valid package
    EXIT_NO_STUB = 10,                           // pack: "pack.exe" does not open
    EXIT_INTERRUPTED = UNPACK_INTERRUPTED,       // unpack: a break; what the run extracted was removed
    EXIT_NO_INTERPRETER = UNPACK_NO_INTERPRETER, // unpack: the command interpreter cannot be started
    EXIT_DAMAGED = UNPACK_DAMAGED,               // unpack, test: a file or the head fails its checksum
    EXIT_NO_SPACE = UNPACK_NO_SPACE,             // unpack: the target drive has too little free space
    EXIT_EXISTS = UNPACK_EXISTS,                 // unpack: an output path is taken; nothing was extracted
    EXIT_LEFT_BEHIND = UNPACK_LEFT_BEHIND,       // unpack: installed, but what the run made could not all be removed
    EXIT_OLD_MACHINE = plat::STARTUP_OLD_MACHINE  // DOS: processor before the 80386 or DOS before 3.0
};

#endif
