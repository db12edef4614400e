// Runs the command table: clears the screen, makes each record's needed
// files present, switches to the target drive, runs the command, switches back.
#ifndef UNPACK_COMMAND_RUNNER_H
#define UNPACK_COMMAND_RUNNER_H

#include <stdint.h>

#include "package/records.h"

enum {
    RUN_DONE = 0,
    RUN_INPUT_ENDED = 1,  // standard input ended at the disk prompt; nothing more ran
    RUN_NO_MEMORY = 2     // a work buffer could not be taken; nothing more ran
};

// Runs the whole command table: "cls", then for each record its needed
// files, the drive change, the command and the change back, then "cls".
// RUN_DONE, or the CheckNeedFiles result that stopped it.
int ExecuteFile(const char* szTargetPath, PMYEXEDATA pmed, uint16_t nCmdCount);
// RUN_DONE once every needed file of *pmed is present under szTargetPath;
// RUN_INPUT_ENDED or RUN_NO_MEMORY when it had to stop waiting.
int CheckNeedFiles(const char* szTargetPath, PMYEXEDATA pmed);
// Prints the disk prompt for the name at position nNum of the list szStr, or
// the last name when the list is shorter. RUN_DONE, or RUN_NO_MEMORY.
int AskDisk(const char* szStr, uint16_t nNum);

#endif
