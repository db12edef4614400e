// Runs the commands: clears the screen, makes each command's needed files
// present, switches to the target drive, runs the command, switches back.
#ifndef UNPACK_COMMAND_RUNNER_H
#define UNPACK_COMMAND_RUNNER_H

#include <stdint.h>

#include "unpack/run_tables.h"

// Runs the commands of *pTables: "cls", then for each command its needed
// files, the drive change, the command and the change back, then "cls".
// The drive changes follow the typed szTargetPath; the needed files go to
// szTargetDir, the target directory in absolute form, their paths built in
// szPath, which holds szTargetDir and FILE_NAME_SIZE bytes more (a needed
// name is at most 12 characters: package_check). Takes no memory of the
// free store. UNPACK_DONE, or the UNPACK_ result that stopped it, after the
// one line that says why: input ended at the prompt, a break, the
// interpreter kept the program's memory, the interpreter not started
// (COMSPEC named), a needed file's copy not written. A command that runs
// and fails stops nothing.
// At the end, also after a failure, the entry drive is current again and
// it and the target drive have their current directories of the start.
int ExecuteFile(const char* szTargetPath, const char* szTargetDir, char* szPath, const RUNTABLES* pTables);
// UNPACK_DONE once every needed file of the command pCommand (run_tables.h)
// is present under szTargetDir (paths built in szPath, as for ExecuteFile);
// UNPACK_INPUT_ENDED when input ended at the prompt, UNPACK_IO_ERROR when a
// copy could not be written; each after its line.
int CheckNeedFiles(const char* szTargetDir, char* szPath, const char* pCommand);
// Prints the disk prompt for the name at position nNum of the list
// pDiskNames (run_tables.h), or the last name when the list is shorter.
void AskDisk(const char* pDiskNames, uint16_t nNum);

#endif
