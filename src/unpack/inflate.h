// Raw deflate streams inflated through the transfer buffer, which is their
// window: the output fills g_buf, is written out, and the next bytes go to
// its start again.
#ifndef UNPACK_INFLATE_H
#define UNPACK_INFLATE_H

#include <stdint.h>

#include "package/transfer.h"

// Results beside CHUNKS_DONE, CHUNKS_READ_FAILED and CHUNKS_WRITE_FAILED.
enum {
    CHUNKS_BAD_STREAM = 3,  // the stream is damaged, or gives more or fewer bytes than ulOriginal
    CHUNKS_NO_MEMORY = 4    // the input buffer and the decoding tables do not fit in the free store
};

// Inflates the raw deflate stream (no header) of ulStored bytes read from the
// handle nSource into ulOriginal bytes written to nTarget (-1: nothing is
// written, the stream is only checked), g_buf being the window. Unless pulCrc
// is null, *pulCrc is carried on (plat::crc32) over the output bytes as they
// leave g_buf. A damaged stream (a bad code, a distance beyond the bytes
// written, a stored block whose length check fails, more or fewer bytes than
// ulOriginal, input ending before the last block or left over behind it) is
// CHUNKS_BAD_STREAM. The input buffer and the tables (4,740 bytes on DOS) come from
// plat::malloc and are released before it returns; the rest of its state is
// static (one call at a time). Neither handle is closed. A pending break may
// arrive before each read.
int InflateChunks(int nSource, int nTarget, uint32_t ulStored, uint32_t ulOriginal, uint32_t* pulCrc);

#endif
