// Whether this program reads compressed packages: a choice of the build,
// which links one of reads_compressed.cpp (the host program, PACKZ.EXE) and
// reads_stored_only.cpp (PACK.EXE). The loader refuses a compressed
// package where it is false, and every path into the size table and the
// inflater tests it first, so that the whole-program link leaves them out
// of a program that cannot reach them.
#ifndef UNPACK_COMPRESSED_READING_H
#define UNPACK_COMPRESSED_READING_H

extern const bool g_bReadsCompressed;

#endif
