// What an installation has created so far, kept where a break can reach
// it, so that the end of the run, a failure and a break all remove exactly
// what this run made and nothing that was there before it.
#ifndef UNPACK_INSTALL_RUN_H
#define UNPACK_INSTALL_RUN_H

#include <stdint.h>

#include "package/records.h"
#include "unpack/target_dir.h"

struct INSTALLRUN {
    const char* volatile szTargetDir;  // absolute, ends in a separator; null until known
    char* volatile szPath;             // room for szTargetDir and one carried name
    const FILEHEADER* volatile pfh;
    volatile uint16_t nCreated;        // records [0, nCreated) of size > 0 were created now
    volatile int nOutput;              // the handle being written, or -1
    const char* volatile szCopy;       // the needed-file copy being written, or null
    MADELEVELS made;                   // levels of the target this run made
};

// Sets *pRun to "nothing created yet" and makes it the run a break cleans
// up after; null ends that.
void TrackInstall(INSTALLRUN* pRun);

// A file of the tracked run is being written through nHandle; szCopy names
// a needed-file copy (null for an extracted file, which nCreated covers).
// No effect without a tracked run.
void NoteOutput(int nHandle, const char* szCopy);
// That file has been closed (and, if it failed, removed).
void NoteOutputClosed();

// Removes the extracted files of *pRun, records [0, nCreated); removals that
// fail (a command moved the file) stay quiet.
void RemoveExtracted(INSTALLRUN* pRun);

// Prints the one line of an interrupted installation.
void ReportInterrupted();

// Called on a break: closes and removes the file being written, removes
// the extracted files and the levels made, and prints one line. Uses no free
// store. Nothing to remove when no run is tracked.
void CleanUpAfterBreak();

#endif
