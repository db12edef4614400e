#ifndef UNPACK_TEST_MODE_H
#define UNPACK_TEST_MODE_H

// Tests the package szFile without installing: checks its tables, its head
// and every carried file against the stored checksums, writes one line per
// file on standard output and nothing to disk, runs nothing. UNPACK_DONE (also
// for a package without checksums), UNPACK_DAMAGED, or another UNPACK_ result.
int TestPackage(const char* szFile);

#endif
