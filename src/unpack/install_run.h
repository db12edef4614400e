// What an installation has created so far, kept where a break can reach
// it, so that the end of the run, a failure and a break all remove exactly
// what this run made and nothing that was there before it. Each output is
// noted before it can exist and forgotten once it is removed, with breaks
// held across both steps, so that no break leaves one behind or removes one
// twice. Removals go through the target directory held at the start.
#ifndef UNPACK_INSTALL_RUN_H
#define UNPACK_INSTALL_RUN_H

#include <stdint.h>

#include "package/records.h"
#include "unpack/target_dir.h"

struct INSTALLRUN {
    const char* volatile szTargetDir;  // absolute, ends in a separator; null until known
    char* volatile szPath;             // room for szTargetDir and one carried name
    const FILEHEADER* volatile pfh;
    volatile uint16_t nCreated;        // records [0, nCreated) of size > 0 may exist now
    volatile int nOutput;              // the handle being written, or -1
    const char* volatile szCopy;       // the needed-file copy that may exist, or null
    volatile int nTargetDir;           // the held target directory, or -1
    volatile uint16_t nStays;          // extracted files that could not be removed
    volatile int32_t lFirstStay;       // the record of the first of them, or -1
    MADELEVELS made;                   // levels of the target this run made
};

// Sets *pRun to "nothing created yet" and makes it the run a break cleans
// up after; null ends that.
void TrackInstall(INSTALLRUN* pRun);

// Creates record i's file at pRun->szPath (exclusive creation), noted as
// created before it can exist; the handle, or -1 (then not noted).
int CreateExtracted(INSTALLRUN* pRun, uint16_t i);
// Creates the needed-file copy szTarget in the target directory, noted before
// it can exist when a run is tracked; the handle, or -1 (then not noted).
int CreateNeededCopy(const char* szTarget);
// Closes an output made by one of the two; the result of plat::close.
int CloseOutput(int nHandle);
// The needed-file copy szTarget is done with: removed first when bRemove
// (an incomplete copy), then forgotten.
void FinishNeededCopy(const char* szTarget, bool bRemove);

// Removes the extracted files of *pRun, the last created first, each
// forgotten as it goes; those that stay are counted in nStays (one that is
// no longer there, a command moved it, is no failure).
void RemoveExtracted(INSTALLRUN* pRun);

// Prints the one line of a clean-up after which entries the run made stay,
// naming the first; nothing when none stays. True when some stay.
bool ReportLeftBehind(INSTALLRUN* pRun, bool bInterrupted);
// The line itself: szPath stays, and nOthers more entries with it.
void PrintLeftBehind(const char* szPath, uint16_t nOthers, bool bInterrupted);

// Lets the directories held for the run go.
void ReleaseRunDirectories(INSTALLRUN* pRun);

// Prints the one line of an interrupted installation.
void ReportInterrupted();

// Called on a break: closes and removes the file being written, removes
// the extracted files and the levels made, and prints one line. Uses no free
// store. Nothing to remove when no run is tracked.
void CleanUpAfterBreak();

#endif
