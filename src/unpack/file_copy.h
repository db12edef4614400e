#ifndef UNPACK_FILE_COPY_H
#define UNPACK_FILE_COPY_H

#include "package/transfer.h"

// 0 or more when szFile opens for reading (the handle, closed again), else -1.
int FileExists(const char* szFile);

// The results of the copy itself are CopyChunks's.
enum {
    COPY_DONE = CHUNKS_DONE,
    COPY_READ_FAILED = CHUNKS_READ_FAILED,    // a read of the source failed or ended early
    COPY_WRITE_FAILED = CHUNKS_WRITE_FAILED,  // a write or the close of the target failed or fell short
    COPY_NO_SOURCE = 3,                       // nothing created
    COPY_NO_TARGET = 4  // szTarget cannot be created new (also: something is there); source closed again
};

// Copies szSource to the new file szTarget through g_buf, writing only bytes
// read; an incomplete copy is removed again.
int MyCopyFile(const char* szSource, const char* szTarget);

#endif
