#ifndef MAINUNIT_RUN_INSTALLER_H
#define MAINUNIT_RUN_INSTALLER_H

// Scans the arguments (upper-casing each in place), runs pack mode for the
// first one holding "-P", test or list mode for the first whole "-T" or "-L"
// (which a later "-P" does not override), otherwise unpack mode with the
// last "-U" target path. Returns the exit status.
int RunInstaller(int argc, char** argv);

#endif
