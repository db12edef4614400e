// The one buffer through which all file contents pass, and the chunked copy
// through it that packing, extraction and the needed-file copy share.
#ifndef PACKAGE_TRANSFER_H
#define PACKAGE_TRANSFER_H

#include <stdint.h>

#include "package/records.h"

// TRANSFER_SIZE bytes taken from the free store before main runs (by the
// main unit), null if that failed.
extern unsigned char* g_buf;

enum {
    CHUNKS_DONE = 0,
    CHUNKS_READ_FAILED = 1,   // a read failed or delivered nothing before ulSize bytes
    CHUNKS_WRITE_FAILED = 2   // a write failed or fell short
};

// Copies ulSize bytes from the handle nSource to the handle nTarget through
// g_buf, at most TRANSFER_SIZE bytes a read, writing only the bytes read;
// with nTarget -1 the bytes are only read. Short reads that go on are no
// failure. Neither handle is closed. A pending break may arrive before each
// chunk. Unless pulCrc is null, *pulCrc is carried on (plat::crc32) over
// every byte read, as it passes through g_buf.
// The pieces are counted from the first byte, so that every write to a new
// file starts on a multiple of 32,768: a write that starts inside a page
// costs about a third more on the host, whatever the source's offset.
int CopyChunks(int nSource, int nTarget, uint32_t ulSize, uint32_t* pulCrc = nullptr);

#endif
