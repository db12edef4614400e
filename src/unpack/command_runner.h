// Runs the command table: clears the screen, makes each record's needed
// files present, switches to the target drive, runs the command, switches back.
#ifndef UNPACK_COMMAND_RUNNER_H
#define UNPACK_COMMAND_RUNNER_H

#include <stdint.h>

#include "package/records.h"

// Runs the whole command table: "cls", then for each record its needed
// files, the drive change, the command and the change back, then "cls".
// The drive changes follow the typed szTargetPath; the needed files go to
// szTargetDir, the target directory in absolute form. UNPACK_DONE, or the
// UNPACK_ result that stopped it, after the one line that says why: input
// ended at the prompt, a break, no memory (also when the interpreter kept
// the program's memory), the interpreter not started (COMSPEC named), a
// needed file's copy not written. A command that runs and fails stops nothing.
// At the end, also after a failure, the entry drive is current again and
// it and the target drive have their current directories of the start.
int ExecuteFile(const char* szTargetPath, const char* szTargetDir, PMYEXEDATA pmed,
                uint16_t nCmdCount);
// UNPACK_DONE once every needed file of *pmed is present under szTargetDir;
// UNPACK_INPUT_ENDED or UNPACK_NO_MEMORY when it had to stop waiting,
// UNPACK_IO_ERROR when a copy could not be written; each after its line.
int CheckNeedFiles(const char* szTargetDir, PMYEXEDATA pmed);
// Prints the disk prompt for the name at position nNum of the list szStr, or
// the last name when the list is shorter. UNPACK_DONE, or UNPACK_NO_MEMORY
// after its line.
int AskDisk(const char* szStr, uint16_t nNum);

#endif
