// Raw deflate on the host. Files up to kZopfliLimit bytes are compressed by
// zopfli, whose search gives streams some 3 to 6 % shorter than zlib's best
// level (15 iterations below kManyIterationsLimit, at some 7 s per MiB; one
// above, at 1 to 2 s per MiB); larger files by zlib at level 9, streamed,
// which is some 10 times faster. All are deterministic, so the same files
// give the same package.
#include "platform/platform.h"

#include <stdlib.h>
#include <zlib.h>
#include <zopfli/zopfli.h>

#include <vector>

namespace plat {
namespace {

const uint32_t kChunkSize = 0x8000;

const uint32_t kManyIterationsLimit = 1u << 20;
const uint32_t kZopfliLimit = 4u << 20;

// Reads ulSize bytes from nSource into pb; false when fewer arrive.
bool ReadExactly(int nSource, unsigned char* pb, uint32_t ulSize)
{
    uint32_t ulDone = 0;
    while (ulDone < ulSize) {
        uint32_t ulLeft = ulSize - ulDone;
        int nRead = plat::read(nSource, pb + ulDone, static_cast<uint16_t>(ulLeft < kChunkSize ? ulLeft : kChunkSize));
        if (nRead <= 0)
            return false;
        ulDone += static_cast<uint32_t>(nRead);
    }
    return true;
}

bool WriteAll(int nTarget, const unsigned char* pb, size_t nSize)
{
    size_t nDone = 0;
    while (nDone < nSize) {
        size_t nLeft = nSize - nDone;
        uint16_t unPiece = static_cast<uint16_t>(nLeft < kChunkSize ? nLeft : size_t{kChunkSize});
        if (plat::write(nTarget, pb + nDone, unPiece) != unPiece)
            return false;
        nDone += unPiece;
    }
    return true;
}

uint32_t CrcOf(const unsigned char* pb, uint32_t ulSize)
{
    return static_cast<uint32_t>(::crc32_z(0, pb, ulSize));
}

// The stream of the ulSize bytes at pb (ulSize > 0) into *ppbOut (from
// malloc). Below kManyIterationsLimit zopfli's 15 iterations, whose time
// goes mostly into choosing the blocks: 5 would be some 10 % faster and
// 0.03 % longer; more gain little (50: 0.03 % shorter, at 1.7 times the time).
void DeflateInMemory(const unsigned char* pb, uint32_t ulSize, unsigned char** ppbOut, size_t* pnOut)
{
    ZopfliOptions opts;
    ZopfliInitOptions(&opts);
    opts.numiterations = ulSize < kManyIterationsLimit ? 15 : 1;
    ZopfliCompress(&opts, ZOPFLI_FORMAT_DEFLATE, pb, ulSize, ppbOut, pnOut);
}

// The whole file in memory, searched by zopfli.
int DeflateWhole(int nSource, int nTarget, uint32_t ulSize, uint32_t* pulCrc, uint32_t* pulStored)
{
    unsigned char* pbIn = static_cast<unsigned char*>(::malloc(ulSize == 0 ? 1 : ulSize));
    if (pbIn == nullptr)
        return DEFLATE_NO_MEMORY;
    int rc = DEFLATE_DONE;
    unsigned char* pbOut = nullptr;
    size_t nOut = 0;
    if (!ReadExactly(nSource, pbIn, ulSize)) {
        rc = DEFLATE_READ_FAILED;
    } else {
        if (ulSize != 0)
            DeflateInMemory(pbIn, ulSize, &pbOut, &nOut);
        if (nOut >= ulSize)
            rc = DEFLATE_NOT_SMALLER;
        else if (!WriteAll(nTarget, pbOut, nOut))
            rc = DEFLATE_WRITE_FAILED;
        if (rc == DEFLATE_DONE) {
            *pulCrc = CrcOf(pbIn, ulSize);
            *pulStored = static_cast<uint32_t>(nOut);
        }
    }
    ::free(pbOut);
    ::free(pbIn);
    return rc;
}

// A piece at a time through zlib; the stream is kept until it is known to
// be shorter than the file, so at most ulSize - 1 bytes of it. Memory level
// 8 ends a block every 16 K symbols rather than 32 K, which on programs and
// mixed files gives streams up to 1.5 % shorter, and is faster.
int DeflateStreamed(int nSource, int nTarget, uint32_t ulSize, uint32_t* pulCrc, uint32_t* pulStored)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return DEFLATE_NO_MEMORY;
    std::vector<unsigned char> in(kChunkSize);
    std::vector<unsigned char> out;
    unsigned char abPiece[kChunkSize];
    uint32_t ulCrc = 0;
    uint32_t ulDone = 0;
    int rc = DEFLATE_DONE;
    int nFlush = Z_NO_FLUSH;
    while (rc == DEFLATE_DONE) {
        if (z.avail_in == 0 && nFlush == Z_NO_FLUSH) {
            uint32_t ulLeft = ulSize - ulDone;
            int nRead = 0;
            if (ulLeft != 0) {
                nRead = plat::read(nSource, in.data(), static_cast<uint16_t>(ulLeft < kChunkSize ? ulLeft : kChunkSize));
                if (nRead <= 0) {
                    rc = DEFLATE_READ_FAILED;
                    break;
                }
            }
            ulCrc = static_cast<uint32_t>(::crc32(ulCrc, in.data(), static_cast<uInt>(nRead)));
            ulDone += static_cast<uint32_t>(nRead);
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(nRead);
            if (ulDone == ulSize)
                nFlush = Z_FINISH;
        }
        z.next_out = abPiece;
        z.avail_out = sizeof abPiece;
        int zrc = ::deflate(&z, nFlush);
        out.insert(out.end(), abPiece, abPiece + (sizeof abPiece - z.avail_out));
        if (out.size() >= ulSize)
            rc = DEFLATE_NOT_SMALLER;
        else if (zrc == Z_STREAM_END)
            break;
        else if (zrc != Z_OK && zrc != Z_BUF_ERROR)
            rc = DEFLATE_NO_MEMORY;
    }
    deflateEnd(&z);
    if (rc == DEFLATE_DONE) {
        *pulCrc = ulCrc;
        *pulStored = static_cast<uint32_t>(out.size());
        if (!WriteAll(nTarget, out.data(), out.size()))
            rc = DEFLATE_WRITE_FAILED;
    }
    return rc;
}

}  // namespace

bool cancompress()
{
    return true;
}

int deflate(int nSource, int nTarget, uint32_t ulSize, uint32_t* pulCrc, uint32_t* pulStored)
{
    if (ulSize <= kZopfliLimit)
        return DeflateWhole(nSource, nTarget, ulSize, pulCrc, pulStored);
    return DeflateStreamed(nSource, nTarget, ulSize, pulCrc, pulStored);
}

}  // namespace plat
