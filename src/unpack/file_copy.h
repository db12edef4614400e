#ifndef UNPACK_FILE_COPY_H
#define UNPACK_FILE_COPY_H

// 0 or more when szFile opens for reading (the handle, closed again), else -1.
int FileExists(const char* szFile);

enum {
    COPY_DONE = 0,
    COPY_NO_SOURCE = 1,  // nothing created
    COPY_NO_TARGET = 2,  // szTarget cannot be created new (also: something is there); source closed again
    COPY_SHORT = 3       // a read failed or ended early, or a write fell short
};

// Copies szSource to the new file szTarget through g_buf, writing only bytes
// read; an incomplete copy is removed again.
int MyCopyFile(const char* szSource, const char* szTarget);

#endif
