#ifndef UNPACK_LIST_MODE_H
#define UNPACK_LIST_MODE_H

// Lists the package szFile on standard output: each carried file (name,
// size), each command in order (disk names, needed files, command line), and
// whether the package carries checksums. Writes nothing to disk, runs
// nothing. EXIT_DONE, or the exit status of an invalid package.
int ListPackage(const char* szFile);

#endif
