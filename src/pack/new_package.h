// The package is written under a name of its own beside "KORMIDEX.EXE" and
// takes that name only once it is complete, so a pack that fails or is
// broken off leaves an earlier package as it was. One package is written at
// a time; what exists of it is noted here, where a break can find it.
#ifndef PACK_NEW_PACKAGE_H
#define PACK_NEW_PACKAGE_H

extern const char g_szNewPackageName[];  // "KORMIDEX.$$$"

// Creates the new package exclusively: a file already under its name (a
// user's, or one left by a pack that was killed) is never touched. A
// handle, or -1 after one line on standard error.
int CreateNewPackage();
// Opens the new package again to append to it, or with bUpdate to read and
// rewrite it in place; a handle, or -1.
int ReopenNewPackage(bool bUpdate = false);
// Closes a handle of the new package; 0, or -1.
int CloseNewPackage(int nHandle);
// Closes nHandle unless it is -1 and removes the new package; true when it
// is gone (or was never made).
bool DiscardNewPackage(int nHandle);
// Gives the complete, closed new package the name "KORMIDEX.EXE", replacing
// the entry there (host: a link or a hard link is replaced, what it led to
// stays). 0, or -1 after one line on standard error that says what stays.
int PublishNewPackage();

// What AbandonNewPackage did.
enum {
    ABANDON_REMOVED = 0,    // the incomplete package is gone, or was never made
    ABANDON_STAYS = 1,      // it could not be removed
    ABANDON_PUBLISHED = 2   // the package was complete: it has its name
};
// For a break at any point of pack mode: an incomplete package is closed and
// removed; one that was complete is published. Touches no free store.
int AbandonNewPackage();

#endif
