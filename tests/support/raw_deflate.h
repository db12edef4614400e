// Raw deflate streams (no header) made and read by zlib, the oracle of the
// tests of the inflater.
#ifndef SUPPORT_RAW_DEFLATE_H
#define SUPPORT_RAW_DEFLATE_H

#include <zlib.h>

#include <cstddef>
#include <string>

namespace support {

// The raw deflate stream of s, by zlib at nLevel with nStrategy (Z_FIXED,
// Z_RLE, ...) and memory level nMemLevel; with nFlushEvery > 0 a full flush
// every nFlushEvery input bytes ends a block there (followed by an empty
// stored block).
std::string RawDeflate(const std::string& s, int nLevel = 9, int nStrategy = Z_DEFAULT_STRATEGY,
                       size_t nFlushEvery = 0, int nMemLevel = 9);

// zlib's inflation of sStream: true, with the bytes in *psOut, when the
// stream is whole and ends with the last byte of sStream.
bool RawInflate(const std::string& sStream, std::string* psOut);

}  // namespace support

#endif
