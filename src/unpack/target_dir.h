// The target directory of an installation, fixed once before extraction:
// the typed target path made a directory, its missing levels made, and its
// absolute form, so that a command's drive or directory change cannot move
// what extraction, needed-file copies and clean-up address.
#ifndef UNPACK_TARGET_DIR_H
#define UNPACK_TARGET_DIR_H

#include <stddef.h>
#include <stdint.h>

// Results: UNPACK_DONE, UNPACK_NO_MEMORY, or UNPACK_CANNOT_CREATE after
// the line that says which of these it was: a missing level could not be
// made, whether a level exists could not be told, the target is no
// directory once its levels exist, ".." stands behind a level this run
// would make, or the drive it names is missing or not ready.

// A stretch of a directory path: the components that end after nFirst and
// at or before nEnd (an offset at a separator or the end; 0 for none).
struct LEVELSPAN {
    char* szPath;
    size_t nFirst;          // where the first component of the stretch begins
    volatile size_t nEnd;
};

// The levels this run made, one stretch of the typed path while they are
// made and of the absolute path from then on. The stretch in use changes
// by one store; a level is noted before it is made and the removal shortens
// nEnd level by level, breaks held across each step, so that a break at any
// point sees a stretch that holds only levels made now. They are removed
// relative to the deepest level that existed, held before the first is made.
struct MADELEVELS {
    LEVELSPAN aSpan[2];
    LEVELSPAN* volatile pSpan;  // null: none
    volatile int nBase;         // the held level above the first made, or -1
};

// What the typed target path names before anything is made.
struct TARGETPLAN {
    char* szTyped;         // the typed path with its final separator
    char* szExisting;      // absolute form of its deepest level that exists, ending in a separator
    size_t nFirstMissing;  // where the first level to make begins in szTyped
    uint16_t nToMake;      // levels to make; 0: the target exists
};

// Looks at the target path without making anything: the drive it names
// (missing or not ready), which of its levels exist, and
// the absolute form of the deepest one that does. The typed path gets a
// final '\' unless it is empty or ends in '\', '/' or a drive's ':'.
// UNPACK_DONE, or another UNPACK_ result after one line; *pPlan is released
// with ReleaseTargetPlan in either case.
int PlanTarget(const char* szTargetPath, TARGETPLAN* pPlan);
void ReleaseTargetPlan(TARGETPLAN* pPlan);

// Makes the missing levels of the planned target and writes into
// *pszTargetDir a new block holding its absolute form; pMade tracks the
// levels as they are made (the typed form first, the absolute one once it
// is known). On failure one line has been printed, the levels made are
// removed again, and *pszTargetDir is null.
int PrepareTarget(TARGETPLAN* pPlan, char** pszTargetDir, MADELEVELS* pMade);

// The stretch of pMade that lies in szFrom lies in szTo, a copy of it, from
// now on. Callers hold breaks.
void MoveMadeLevels(MADELEVELS* pMade, const char* szFrom, char* szTo);

// Removes the levels pMade names, deepest first, those that are not empty
// staying; the first that cannot be removed for another reason is reported
// (ReportStays). Uses no free store, so that a break handler may call it;
// callers hold breaks. The path of the stretch is left as it was.
void RemoveMadeLevels(MADELEVELS* pMade);

#endif
