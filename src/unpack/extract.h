#ifndef UNPACK_EXTRACT_H
#define UNPACK_EXTRACT_H

enum {
    UNPACK_DONE = 0,           // installed; the extracted files were removed again
    UNPACK_NO_PACKAGE = 1,     // the package does not open; nothing ran
    UNPACK_BAD_PACKAGE = 2,    // not a valid package; nothing was extracted or run
    UNPACK_CANNOT_CREATE = 3,  // the target or an output file cannot be created; no command ran
    UNPACK_INPUT_ENDED = 4,    // standard input ended at the disk prompt
    UNPACK_NO_MEMORY = 5,      // a table or work buffer does not fit the free store
    UNPACK_IO_ERROR = 6,       // a read or write failed
    UNPACK_INTERRUPTED = 7,    // a command was ended by a break; nothing more ran
    UNPACK_NO_INTERPRETER = 8, // the command interpreter could not be started
    UNPACK_EXISTS = 9,         // an output path is taken; nothing was extracted or run
    UNPACK_DAMAGED = 10,       // a file or the head fails its checksum; no command ran
    UNPACK_NO_SPACE = 11,      // the target drive is too small; nothing was written
    UNPACK_LEFT_BEHIND = 12    // installed, but the clean-up could not remove all it made
};

// Installs the package szFile: extracts every carried file into the
// directory szTargetPath names, runs the commands and removes the extracted
// files again, and the levels of the target it made when they are empty.
// Returns an UNPACK_ result; each failure has printed one line on stderr and
// removed what this run created; when some of it stays, one more line names
// it (and an installation that went well gives UNPACK_LEFT_BEHIND). A break
// meanwhile is handled through CleanUpAfterBreak (install_run.h). Returns
// with breaks held (plat::holdbreaks): from the final clean-up on they stay
// held until the program ends, so a late one cannot change the outcome.
int UnpackFiles(const char* szTargetPath, const char* szFile);

#endif
