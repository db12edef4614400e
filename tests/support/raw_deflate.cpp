/*
 * Passes strings through zlib's streaming calls with window bits -15, which select raw deflate
 * without header or checksum. Both directions fill a fixed buffer again and again and append what
 * zlib wrote. A failed set-up throws when compressing but returns false when inflating.
 */
#include "support/raw_deflate.h"

#include <stdexcept>

namespace support {

std::string RawDeflate(const std::string& s, int nLevel, int nStrategy, size_t nFlushEvery, int nMemLevel)
{
    z_stream z{};
    if (deflateInit2(&z, nLevel, Z_DEFLATED, -15, nMemLevel, nStrategy) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string sOut;
    unsigned char ab[16384];
    size_t nDone = 0;
    int nFlush;
    do {
        size_t nPiece = s.size() - nDone;
        // Ten bytes with nFlushEvery 4 go in as 4, 4 and 2, and only the last piece is sent with
        // Z_FINISH. Empty input still makes one pass, which yields a valid empty stream.
        if (nFlushEvery != 0 && nPiece > nFlushEvery)
            nPiece = nFlushEvery;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data() + nDone));
        z.avail_in = static_cast<uInt>(nPiece);
        nDone += nPiece;
        nFlush = nDone == s.size() ? Z_FINISH : Z_FULL_FLUSH;
        // A full output buffer may mean more is pending, so deflate is called until it leaves
        // room.
        do {
            z.next_out = ab;
            z.avail_out = sizeof ab;
            deflate(&z, nFlush);
            sOut.append(reinterpret_cast<char*>(ab), sizeof ab - z.avail_out);
        } while (z.avail_out == 0);
    } while (nFlush != Z_FINISH);
    deflateEnd(&z);
    return sOut;
}

bool RawInflate(const std::string& sStream, std::string* psOut)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    psOut->clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sStream.data()));
    z.avail_in = static_cast<uInt>(sStream.size());
    unsigned char ab[16384];
    int nRc;
    do {
        z.next_out = ab;
        z.avail_out = sizeof ab;
        nRc = inflate(&z, Z_NO_FLUSH);
        psOut->append(reinterpret_cast<char*>(ab), sizeof ab - z.avail_out);
    } while (nRc == Z_OK && (z.avail_in != 0 || z.avail_out == 0));
    // A truncated stream never reaches Z_STREAM_END, and bytes behind the end leave avail_in above
    // 0. Both give false, with the decoded part left in *psOut.
    bool bWhole = nRc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return bWhole;
}

}  // namespace support
