// Test and list mode: a package looked at, nothing written to disk and
// nothing run. Both are kept out of line, as starts of the code that the DOS
// build gives back to the commands (plat::releasetransient).
#ifndef UNPACK_INSPECT_H
#define UNPACK_INSPECT_H

// Tests the package szFile without installing: checks its tables, its head
// and every carried file against the stored checksums, writes one line per
// file on standard output. UNPACK_DONE (also for a package without
// checksums), UNPACK_DAMAGED, or another UNPACK_ result.
__attribute__((noinline)) int TestPackage(const char* szFile);

// Lists the package szFile on standard output: each carried file (name,
// size), each command in order (disk names, needed files, command line), and
// whether the package carries checksums. UNPACK_DONE, or the UNPACK_ result
// of a package that cannot be read.
__attribute__((noinline)) int ListPackage(const char* szFile);

#endif
