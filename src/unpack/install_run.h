// What an installation has created so far, kept where a break can reach
// it, so that the end of the run, a failure and a break all remove exactly
// what this run made and nothing that was there before it. Each output is
// noted before it can exist and forgotten as it is removed, with breaks held
// across those steps, so that no break leaves one behind or removes one
// twice. Removals go through the target directory held at the start.
#ifndef UNPACK_INSTALL_RUN_H
#define UNPACK_INSTALL_RUN_H

#include <stdint.h>

#include "package/records.h"
#include "unpack/package_loader.h"
#include "unpack/run_tables.h"
#include "unpack/target_dir.h"

struct INSTALLRUN {
    const char* volatile szTargetDir;  // absolute, ends in a separator; null until known
    char* volatile szPath;             // room for szTargetDir and one carried name
    const FILEHEADER* volatile pfh;    // names the outputs until pTables does
    volatile uint16_t nCreated;        // records [0, nCreated) of size > 0 may exist now
    RUNTABLES* volatile pTables;       // once set, its names are the outputs that may exist
    volatile int nOutput;              // the handle being written, or -1
    const char* volatile szCopy;       // the needed-file copy that may exist, or null
    volatile int nTargetDir;           // the held target directory, or -1
    MADELEVELS made;                   // levels of the target this run made
};

// Sets *pRun to "nothing created yet" and makes it the run a break cleans
// up after; null ends that.
void TrackInstall(INSTALLRUN* pRun);

// Creates szPath new (exclusive creation) for the tracked run, noted before
// it can exist: as record nRecord - 1's file, or, for 0, as a needed-file
// copy in the target directory. The handle, or -1 (and nothing noted).
int CreateOutput(const char* szPath, uint16_t nRecord);
// Closes an output that CreateOutput made; a needed-file copy szRemove is
// then removed (an incomplete copy; null for none) and forgotten. The
// result of plat::close.
int CloseOutput(int nHandle, const char* szRemove);

// Removes szPath, a file in the run's target directory (szTargetDir followed
// by its name), through the held directory; without a run (null) by its
// path. A plat::removein result.
int RemoveInTarget(const INSTALLRUN* pRun, const char* szPath);

// Once every file of *pPkg is extracted: puts the run tables (run_tables.h)
// in *pTables in place of the package's tables, which go with its
// checksums (*pPkg is unloaded), in one block that also takes the target
// directory and the path buffer of the run, so that what the run keeps
// while commands run ends as low in the free store as it can; the run's
// paths are then freed with that block (ReleaseRunTables). The form is
// built in g_buf first; breaks held, the clean-up takes its names from
// there and then from the block. UNPACK_DONE, or UNPACK_NO_MEMORY after its
// line, with the names left in g_buf, which nothing uses before a command
// runs, and the run's paths where they were.
int KeepRunTables(INSTALLRUN* pRun, LOADEDPACKAGE* pPkg, RUNTABLES* pTables);

// Removes the extracted files of *pRun, the last created first, each
// forgotten as it goes (one that is no longer there, a command moved it, is
// no failure). Callers hold breaks.
void RemoveExtracted(INSTALLRUN* pRun);

// Called on a break: closes and removes the file being written, removes
// the extracted files and the levels made, and prints one line. Uses no free
// store. Nothing to remove when no run is tracked.
void CleanUpAfterBreak();

#endif
