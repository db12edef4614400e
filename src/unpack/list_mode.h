#ifndef UNPACK_LIST_MODE_H
#define UNPACK_LIST_MODE_H

// Lists the package szFile on standard output: each carried file (name,
// size), each command in order (disk names, needed files, command line), and
// whether the package carries checksums. Writes nothing to disk, runs
// nothing. UNPACK_DONE, or the UNPACK_ result of a package that cannot be read.
int ListPackage(const char* szFile);

#endif
