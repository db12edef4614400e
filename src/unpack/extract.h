#ifndef UNPACK_EXTRACT_H
#define UNPACK_EXTRACT_H

#include "unpack/unpack_result.h"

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
