// Exit statuses of the program, in both modes.
#ifndef MAINUNIT_EXIT_STATUS_H
#define MAINUNIT_EXIT_STATUS_H

#include "platform/startup_status.h"

enum {
    EXIT_DONE = 0,           // installed; or package written with every file
    EXIT_NO_PACKAGE = 1,     // unpack: the package file does not open
    EXIT_BAD_PACKAGE = 2,    // unpack: not a valid package; nothing was done
    EXIT_CANNOT_CREATE = 3,  // unpack: an output file cannot be created
    EXIT_INPUT_ENDED = 4,    // unpack: standard input ended at the disk prompt
    EXIT_NO_MEMORY = plat::STARTUP_NO_MEMORY,  // either: the free store cannot hold a table
    EXIT_IO_ERROR = 6,       // either: a read or write failed
    EXIT_NO_SCRIPT = 7,      // pack: the pack script does not open
    EXIT_MISSING_FILE = 8,   // pack: a listed file does not open
    EXIT_REFUSED = 9,        // pack: the script or stub cannot make a valid package
    EXIT_NO_STUB = 10,       // pack: "pack.exe" does not open
    EXIT_INTERRUPTED = 11,   // unpack: a break; what the run extracted was removed
    EXIT_NO_INTERPRETER = 12,  // unpack: the command interpreter cannot be started
    EXIT_DAMAGED = 13,       // unpack, test: a file or the head fails its checksum
    EXIT_NO_SPACE = 14,      // unpack: the target drive has too little free space
    EXIT_EXISTS = 15,        // unpack: an output path is taken; nothing was extracted
    EXIT_LEFT_BEHIND = 17,   // unpack: installed, but what the run made could not all be removed
    EXIT_OLD_MACHINE = plat::STARTUP_OLD_MACHINE  // DOS: processor before the 80386 or DOS before 3.0
};

#endif
