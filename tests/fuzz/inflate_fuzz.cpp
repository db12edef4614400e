// The inflater on the fake platform, two ways chosen by the first byte:
//  - even: the rest of the input deflated by zlib (level, strategy, block
//    ends and read sizes chosen by the next bytes) must inflate to exactly
//    the input with its CRC; with one of its bits flipped it must give a
//    result and, when zlib takes the flipped stream whole, zlib's bytes;
//  - odd: the rest as a stream of its own, with an original size from two
//    bytes: any result but a crash, a hang or an overrun (ASan), never more
//    bytes written than the original size, zlib's bytes whenever zlib takes
//    the stream whole at that size.
// Either way nothing is left open or taken.
#include <zlib.h>

#include <string>

#include "fake_platform.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "support/raw_deflate.h"
#include "unpack/inflate.h"

namespace {

const char kStream[] = "C:\\IN.DFL";
const char kOutput[] = "C:\\OUT.BIN";

struct Result {
    int nRc;
    std::string sOut;
    uint32_t ulCrc;
};

Result Inflate(const std::string& sStream, uint32_t ulOriginal, uint16_t unReadCap)
{
    fake::Reset();
    fake::PutFile(kStream, sStream);
    if (unReadCap != 0)
        fake::CapReads(kStream, unReadCap);
    int nIn = plat::open(kStream, plat::OPEN_READ);
    int nOut = plat::open(kOutput, plat::OPEN_CREATE);
    Result r;
    r.ulCrc = 0;
    r.nRc = InflateChunks(nIn, nOut, static_cast<uint32_t>(sStream.size()), ulOriginal, &r.ulCrc);
    plat::close(nIn);
    plat::close(nOut);
    r.sOut = fake::FileBytes(kOutput);
    fuzz::RequireNothingLeft();
    fuzz::Require(r.nRc == CHUNKS_DONE || r.nRc == CHUNKS_BAD_STREAM, "a result other than done or a bad stream");
    fuzz::Require(r.sOut.size() <= ulOriginal, "more bytes written than the original size");
    return r;
}

uint32_t Crc(const std::string& s)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Whenever zlib takes sStream whole and gives ulOriginal bytes, the inflater gives the same.
void RequireZlibAgrees(const std::string& sStream, const Result& r, uint32_t ulOriginal)
{
    std::string sZlib;
    if (support::RawInflate(sStream, &sZlib) && sZlib.size() == ulOriginal) {
        fuzz::Require(r.nRc == CHUNKS_DONE, "a stream that zlib takes whole refused");
        fuzz::Require(r.sOut == sZlib, "bytes other than zlib's");
        fuzz::Require(r.ulCrc == Crc(sZlib), "a CRC other than that of zlib's bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::Input in(pData, nSize);
    uint8_t bMode = in.Byte();
    uint8_t bChoice = in.Byte();
    uint16_t unReadCap = static_cast<uint16_t>(in.Byte() % 4 == 0 ? 0 : 1 + in.Byte() * 13);
    if (bMode % 2 == 0) {
        static const int anStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
        uint16_t unFlip = static_cast<uint16_t>(in.Byte() | (in.Byte() << 8));
        size_t nFlushEvery = bMode & 0x80 ? 16 + bMode % 61 * 37 : 0;
        const std::string sData = in.Rest();
        const std::string sStream =
            support::RawDeflate(sData, bChoice % 10, anStrategies[bChoice / 10 % 5], nFlushEvery);
        Result r = Inflate(sStream, static_cast<uint32_t>(sData.size()), unReadCap);
        fuzz::Require(r.nRc == CHUNKS_DONE, "a zlib-made stream refused");
        fuzz::Require(r.sOut == sData, "a zlib-made stream inflated to other bytes");
        fuzz::Require(r.ulCrc == Crc(sData), "a CRC other than that of the original bytes");
        if (bMode & 0x40 && !sStream.empty()) {
            std::string sFlipped = sStream;
            size_t nBit = unFlip % (sStream.size() * 8);
            sFlipped[nBit / 8] = static_cast<char>(sFlipped[nBit / 8] ^ (1 << (nBit % 8)));
            RequireZlibAgrees(sFlipped, Inflate(sFlipped, static_cast<uint32_t>(sData.size()), unReadCap),
                              static_cast<uint32_t>(sData.size()));
        }
    } else {
        uint32_t ulOriginal = static_cast<uint32_t>(bChoice | (in.Byte() << 8)) * (bMode & 0x80 ? 7 : 1);
        const std::string sStream = in.Rest();
        RequireZlibAgrees(sStream, Inflate(sStream, ulOriginal, unReadCap), ulOriginal);
    }
    return 0;
}
