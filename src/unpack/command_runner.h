// Runs the command table: clears the screen, makes each record's needed
// files present, switches to the target drive, runs the command, switches back.
#ifndef UNPACK_COMMAND_RUNNER_H
#define UNPACK_COMMAND_RUNNER_H

#include <stdint.h>

#include "package/records.h"

enum {
    RUN_DONE = 0,
    RUN_INPUT_ENDED = 1,     // standard input ended at the disk prompt; nothing more ran
    RUN_NO_MEMORY = 2,       // a work buffer could not be taken; nothing more ran
    RUN_BROKEN = 3,          // a line was ended by a break; nothing more ran
    RUN_NO_INTERPRETER = 4,  // the interpreter did not start (the line naming COMSPEC
                             // and why is printed); nothing more ran
    RUN_MEMORY_LOST = 5,     // the interpreter kept the transfer buffer; nothing more ran
    RUN_WRITE_FAILED = 6     // a needed file's copy could not be written (the line naming
                             // it is printed); nothing more ran
};

// Runs the whole command table: "cls", then for each record its needed
// files, the drive change, the command and the change back, then "cls".
// The drive changes follow the typed szTargetPath; the needed files go to
// szTargetDir, the target directory in absolute form. RUN_DONE, or the
// result that stopped it. A command that runs and fails stops nothing.
// At the end, also after a failure, the entry drive is current again and
// it and the target drive have their current directories of the start.
int ExecuteFile(const char* szTargetPath, const char* szTargetDir, PMYEXEDATA pmed,
                uint16_t nCmdCount);
// RUN_DONE once every needed file of *pmed is present under szTargetDir;
// RUN_INPUT_ENDED or RUN_NO_MEMORY when it had to stop waiting,
// RUN_WRITE_FAILED when a copy could not be written.
int CheckNeedFiles(const char* szTargetDir, PMYEXEDATA pmed);
// Prints the disk prompt for the name at position nNum of the list szStr, or
// the last name when the list is shorter. RUN_DONE, or RUN_NO_MEMORY.
int AskDisk(const char* szStr, uint16_t nNum);

#endif
