// The inflater against zlib: streams of every block type and the matches at
// the window's limits inflate to zlib's bytes with zlib's CRC; damaged
// streams, sizes that do not match and failing platform calls give their
// result without writing past the original size, and leave nothing taken.
#include <zlib.h>

#include "support/raw_deflate.h"
#include "test_support.h"
#include "unpack/inflate.h"

#include "platform/platform.h"

namespace {

using support::RawDeflate;
using support::RawInflate;
using unit::FakeTest;
using unit::Pattern;

const char kStream[] = "C:\\IN.DFL";
const char kOutput[] = "C:\\OUT.BIN";

// A match length or distance as its code and extra bits.
struct SpanCode {
    int nCode;
    uint32_t ulExtra;
    int nExtraBits;
};

SpanCode LengthCode(int nLength)
{
    static const int anBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int anExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int n = 28;
    while (anBase[n] > nLength)
        --n;
    return {n, static_cast<uint32_t>(nLength - anBase[n]), anExtra[n]};
}

SpanCode DistanceCode(int nDistance)
{
    static const int anBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    int n = 29;
    while (anBase[n] > nDistance)
        --n;
    return {n, static_cast<uint32_t>(nDistance - anBase[n]), n < 4 ? 0 : n / 2 - 1};
}

// The canonical codes of the code lengths anLength (0: no code).
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& anLength)
{
    uint32_t aulNext[16] = {};
    int anCount[16] = {};
    for (int n : anLength)
        ++anCount[n];
    anCount[0] = 0;
    uint32_t ulCode = 0;
    for (int nLen = 1; nLen < 16; ++nLen) {
        ulCode = (ulCode + static_cast<uint32_t>(anCount[nLen - 1])) << 1;
        aulNext[nLen] = ulCode;
    }
    std::vector<uint32_t> aulCodes(anLength.size());
    for (size_t n = 0; n < anLength.size(); ++n)
        if (anLength[n] != 0)
            aulCodes[n] = aulNext[anLength[n]]++;
    return aulCodes;
}

// Bits in the order a deflate stream holds them: numbers from their lowest
// bit, prefix codes from their highest.
class BitWriter {
public:
    void Put(uint32_t ulValue, int nCount)
    {
        for (int n = 0; n < nCount; ++n)
            Bit((ulValue >> n) & 1);
    }
    void Code(uint32_t ulCode, int nCount)
    {
        for (int n = nCount - 1; n >= 0; --n)
            Bit((ulCode >> n) & 1);
    }
    // A block header: BFINAL and BTYPE.
    void Header(bool bFinal, int nType)
    {
        Put(bFinal ? 1 : 0, 1);
        Put(static_cast<uint32_t>(nType), 2);
    }
    // A symbol of the fixed literal/length code.
    void Fixed(int nSymbol)
    {
        if (nSymbol < 144)
            Code(0x30 + nSymbol, 8);
        else if (nSymbol < 256)
            Code(0x190 + nSymbol - 144, 9);
        else if (nSymbol < 280)
            Code(nSymbol - 256, 7);
        else
            Code(0xC0 + nSymbol - 280, 8);
    }
    // A match in a fixed block; nDistanceCode other than -1 sends that code
    // instead of the distance's own.
    void FixedMatch(int nLength, int nDistance, int nDistanceCode = -1)
    {
        SpanCode length = LengthCode(nLength);
        Fixed(257 + length.nCode);
        Put(length.ulExtra, length.nExtraBits);
        SpanCode distance = DistanceCode(nDistance);
        Code(static_cast<uint32_t>(nDistanceCode >= 0 ? nDistanceCode : distance.nCode), 5);
        Put(distance.ulExtra, distance.nExtraBits);
    }
    // The header of a dynamic block of 286 literal/length and 30 distance
    // code lengths, each sent with its own code-length code (13 codes of 4
    // bits, 6 of 5), without repeats; the codes are then in m_aulLiteral and
    // m_aulDistance.
    void DynamicHeader(bool bFinal, const std::vector<int>& anLiteral, const std::vector<int>& anDistance)
    {
        static const int anOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        std::vector<int> anLengthCode(19, 4);
        for (int n = 13; n < 19; ++n)
            anLengthCode[static_cast<size_t>(n)] = 5;
        const std::vector<uint32_t> aulLengthCode = CanonicalCodes(anLengthCode);
        Header(bFinal, 2);
        Put(286 - 257, 5);
        Put(30 - 1, 5);
        Put(19 - 4, 4);
        for (int n : anOrder)
            Put(static_cast<uint32_t>(anLengthCode[static_cast<size_t>(n)]), 3);
        for (const std::vector<int>* pan : {&anLiteral, &anDistance})
            for (int nLen : *pan)
                Code(aulLengthCode[static_cast<size_t>(nLen)], anLengthCode[static_cast<size_t>(nLen)]);
        m_anLiteral = anLiteral;
        m_anDistance = anDistance;
        m_aulLiteral = CanonicalCodes(anLiteral);
        m_aulDistance = CanonicalCodes(anDistance);
    }
    // A literal/length symbol of the last dynamic header.
    void Dynamic(int nSymbol)
    {
        Code(m_aulLiteral[static_cast<size_t>(nSymbol)], m_anLiteral[static_cast<size_t>(nSymbol)]);
    }
    void DynamicMatch(int nLength, int nDistance)
    {
        SpanCode length = LengthCode(nLength);
        Dynamic(257 + length.nCode);
        Put(length.ulExtra, length.nExtraBits);
        SpanCode distance = DistanceCode(nDistance);
        Code(m_aulDistance[static_cast<size_t>(distance.nCode)], m_anDistance[static_cast<size_t>(distance.nCode)]);
        Put(distance.ulExtra, distance.nExtraBits);
    }
    // A stored block's header from the next byte boundary, with its length check.
    void StoredHeader(bool bFinal, uint16_t unLen, uint16_t unCheck)
    {
        Header(bFinal, 0);
        Align();
        Put(unLen, 16);
        Put(unCheck, 16);
    }
    void Align()
    {
        while (m_nBit != 0)
            Bit(0);
    }
    void Bytes(const std::string& s)
    {
        for (char c : s)
            Put(static_cast<unsigned char>(c), 8);
    }
    std::string Take()
    {
        Align();
        return m_s;
    }

private:
    void Bit(uint32_t ul)
    {
        if (m_nBit == 0)
            m_s.push_back('\0');
        m_s.back() = static_cast<char>(m_s.back() | (ul << m_nBit));
        m_nBit = (m_nBit + 1) & 7;
    }
    std::string m_s;
    int m_nBit = 0;
    std::vector<int> m_anLiteral, m_anDistance;
    std::vector<uint32_t> m_aulLiteral, m_aulDistance;
};

// Literals of s in a fixed block.
void FixedLiterals(BitWriter& w, const std::string& s)
{
    for (char c : s)
        w.Fixed(static_cast<unsigned char>(c));
}

struct Inflated {
    int nRc;
    std::string sOut;
    uint32_t ulCrc;
};

// Inflates sStream from a file of the fake into a new file (or, with
// bWrite false, into no file) with a CRC carried on from ulCrc.
Inflated Inflate(const std::string& sStream, uint32_t ulOriginal, bool bWrite = true, uint32_t ulCrc = 0)
{
    fake::PutFile(kStream, sStream);
    int nIn = plat::open(kStream, plat::OPEN_READ);
    int nOut = bWrite ? plat::open(kOutput, plat::OPEN_CREATE) : -1;
    Inflated r;
    r.ulCrc = ulCrc;
    r.nRc = InflateChunks(nIn, nOut, static_cast<uint32_t>(sStream.size()), ulOriginal, &r.ulCrc);
    plat::close(nIn);
    plat::close(nOut);
    if (bWrite)
        r.sOut = fake::FileBytes(kOutput);
    return r;
}

uint32_t ZlibCrc(const std::string& s, uint32_t ulCrc = 0)
{
    return static_cast<uint32_t>(crc32(ulCrc, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Text-like bytes: words from a small vocabulary, so that zlib finds
// matches of every length and distance.
std::string Words(size_t n, unsigned nSeed)
{
    static const char* const aszWords[] = {"the ", "installer ", "copies ", "files ", "DISK ", "0x1F ",
                                           "\r\n", "AUTOEXEC.BAT ", "of ", "a ", "README ", "setup "};
    std::string s;
    uint32_t ul = nSeed;
    while (s.size() < n) {
        ul = ul * 1103515245u + 12345u;
        s += aszWords[(ul >> 16) % 12];
        if ((ul >> 8) % 7 == 0)
            s += static_cast<char>(ul >> 24);
    }
    s.resize(n);
    return s;
}

struct GoodStream {
    const char* szName;
    std::string sData;
    std::string sStream;
};

// Handmade streams for what zlib never writes: a match of the window's full
// distance, and matches whose target crosses the end of the window.
GoodStream FullDistance()
{
    const std::string sHead = Pattern(32768, 3);
    BitWriter w;
    w.Header(true, 1);
    FixedLiterals(w, sHead);
    w.FixedMatch(258, 32768);
    w.FixedMatch(258, 32768);
    w.Fixed(256);
    return {"distance_32768_longest_match", sHead + sHead.substr(0, 516), w.Take()};
}

GoodStream AcrossTheWrap()
{
    // 32,700 literals, then matches that write over the window's end and
    // read across it: distances 100, 1 and 32,000.
    const std::string sHead = Pattern(32700, 5);
    std::string sData = sHead;
    BitWriter w;
    w.Header(false, 1);
    FixedLiterals(w, sHead);
    w.Fixed(256);
    w.Header(true, 1);
    const int aanMatches[][2] = {{258, 100}, {200, 1}, {258, 32000}, {100, 300}};
    for (const auto& an : aanMatches) {
        w.FixedMatch(an[0], an[1]);
        for (int n = 0; n < an[0]; ++n)
            sData += sData[sData.size() - static_cast<size_t>(an[1])];
    }
    w.Fixed(256);
    return {"matches_across_the_window_end", sData, w.Take()};
}

GoodStream StoredByHand()
{
    // Stored blocks of 0, 1 and 65,535 bytes, behind a fixed block that
    // leaves bits in a byte, and one that follows right on it.
    const std::string sBig = Pattern(65535, 9);
    BitWriter w;
    w.Header(false, 1);
    FixedLiterals(w, "ab");
    w.Fixed(256);
    w.StoredHeader(false, 0, 0xFFFF);
    w.StoredHeader(false, 1, 0xFFFE);
    w.Bytes("c");
    w.StoredHeader(true, 65535, 0);
    w.Bytes(sBig);
    return {"stored_blocks_by_hand", "abc" + sBig, w.Take()};
}

// Literal/length code lengths of 1 to 15 bits, each on one symbol and 15
// on two: a complete code with codes longer than any lookup, among them
// the lengths 3 (257), 227 to 258 (284) and 258 (285); without 285 it lacks
// its last 15-bit code.
std::vector<int> ChainLiteralLengths(bool bWith285)
{
    std::vector<int> an(286, 0);
    const int anSymbols[16] = {'a', 256, 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 257, 'l', 284, 'z', 285};
    for (int n = 0; n < 15; ++n)
        an[static_cast<size_t>(anSymbols[n])] = n + 1;
    an[285] = bWith285 ? 15 : 0;
    return an;
}

GoodStream LongCodes()
{
    // The distance codes 0 to 14 of 1 to 15 bits, and 15 of 15 bits.
    std::vector<int> anDistance(30, 0);
    for (int n = 0; n < 16; ++n)
        anDistance[static_cast<size_t>(n)] = n < 15 ? n + 1 : 15;
    BitWriter w;
    w.DynamicHeader(true, ChainLiteralLengths(true), anDistance);
    std::string sData;
    for (int n = 0; n < 30; ++n)
        sData += "zlkjihgfedcaz";
    for (char c : sData)
        w.Dynamic(static_cast<unsigned char>(c));
    // Matches whose length or distance code is 15 bits, or one past the
    // lookups (9 and 8 bits), with their extra bits.
    const int aanMatches[][2] = {{250, 200}, {258, 150}, {3, 1}, {3, 30}, {227, 100}, {3, 17}, {257, 255}, {258, 130}};
    for (const auto& an : aanMatches) {
        w.DynamicMatch(an[0], an[1]);
        for (int n = 0; n < an[0]; ++n)
            sData += sData[sData.size() - static_cast<size_t>(an[1])];
    }
    w.Dynamic('z');
    sData += 'z';
    w.Dynamic(256);
    return {"codes_of_up_to_15_bits_past_the_lookups", sData, w.Take()};
}

class InflateTest : public FakeTest {};

TEST_F(InflateTest, StreamsInflateToZlibsBytesAndCrc)
{
    const std::string sWords = Words(300000, 1);
    const std::string sMixed = Words(20000, 2) + Pattern(50000, 4) + std::string(70000, '\0') + Words(60000, 3);
    std::vector<GoodStream> streams = {
        {"empty_file", "", RawDeflate("")},
        {"one_byte", "x", RawDeflate("x")},
        {"stored_by_zlib", sMixed, RawDeflate(sMixed, 0)},
        {"fixed_blocks", sWords, RawDeflate(sWords, 9, Z_FIXED)},
        {"dynamic_blocks", sWords, RawDeflate(sWords, 9)},
        {"dynamic_huffman_only", sMixed, RawDeflate(sMixed, 9, Z_HUFFMAN_ONLY)},
        {"longest_matches_distance_one", sMixed, RawDeflate(sMixed, 9, Z_RLE)},
        {"many_blocks_with_empty_stored_ones", sMixed, RawDeflate(sMixed, 6, Z_DEFAULT_STRATEGY, 1000)},
        {"exactly_one_window", sWords.substr(0, 32768), RawDeflate(sWords.substr(0, 32768))},
        {"random_bytes_stored_and_dynamic", Pattern(100000, 6), RawDeflate(Pattern(100000, 6))},
        FullDistance(),
        AcrossTheWrap(),
        StoredByHand(),
        LongCodes(),
    };
    for (const GoodStream& g : streams) {
        SCOPED_TRACE(g.szName);
        std::string sZlib;
        ASSERT_TRUE(RawInflate(g.sStream, &sZlib));
        ASSERT_EQ(sZlib, g.sData);
        Inflated r = Inflate(g.sStream, static_cast<uint32_t>(g.sData.size()));
        EXPECT_EQ(r.nRc, CHUNKS_DONE);
        EXPECT_TRUE(r.sOut == g.sData) << r.sOut.size() << " bytes out of " << g.sData.size();
        EXPECT_EQ(r.ulCrc, ZlibCrc(g.sData));
        FinishRow();
    }
}

TEST_F(InflateTest, ReadsInAnyPiecesAndCarriesTheCrcOn)
{
    // Codes across the reads, and stored bytes taken from the bit buffer
    // and then straight from reads that end anywhere.
    const std::string sWords = Words(100000, 7);
    const GoodStream stored = StoredByHand();
    const GoodStream streams[] = {{"dynamic", sWords, RawDeflate(sWords)}, stored};
    for (const GoodStream& g : streams) {
        for (uint16_t unCap : {1, 3, 1000}) {
            SCOPED_TRACE(std::string(g.szName) + " in reads of " + std::to_string(unCap));
            fake::CapReads(kStream, unCap);
            Inflated r = Inflate(g.sStream, static_cast<uint32_t>(g.sData.size()), true, 0x12345678u);
            EXPECT_EQ(r.nRc, CHUNKS_DONE);
            EXPECT_TRUE(r.sOut == g.sData);
            EXPECT_EQ(r.ulCrc, ZlibCrc(g.sData, 0x12345678u));
            FinishRow();
        }
    }
}

TEST_F(InflateTest, WithoutATargetOnlyChecks)
{
    const std::string sData = Words(50000, 8);
    Inflated r = Inflate(RawDeflate(sData), static_cast<uint32_t>(sData.size()), false);
    EXPECT_EQ(r.nRc, CHUNKS_DONE);
    EXPECT_EQ(r.ulCrc, ZlibCrc(sData));
    EXPECT_EQ(fake::CallCount(fake::OP_WRITE), 0);
}

TEST_F(InflateTest, DamagedStreamsAreRefused)
{
    const std::string sData = Words(70000, 9);
    const std::string sGood = RawDeflate(sData);
    const uint32_t ulSize = static_cast<uint32_t>(sData.size());

    BitWriter wBadLiteral;  // the fixed code's 286 is no symbol
    wBadLiteral.Header(true, 1);
    FixedLiterals(wBadLiteral, "abc");
    wBadLiteral.Fixed(286);
    BitWriter wBadDistance;  // nor is its distance code 30
    wBadDistance.Header(true, 1);
    FixedLiterals(wBadDistance, "abc");
    wBadDistance.FixedMatch(3, 1, 30);
    wBadDistance.Fixed(256);
    BitWriter wTooFar;  // three bytes written, a match from four back
    wTooFar.Header(true, 1);
    FixedLiterals(wTooFar, "abc");
    wTooFar.FixedMatch(3, 4);
    wTooFar.Fixed(256);
    BitWriter wStoredCheck;
    wStoredCheck.StoredHeader(true, 3, 3);
    wStoredCheck.Bytes("abc");
    BitWriter wStoredLong;  // the stored block says more bytes than the stream holds
    wStoredLong.StoredHeader(true, 5, static_cast<uint16_t>(~5));
    wStoredLong.Bytes("abc");
    BitWriter wType3;
    wType3.Header(true, 3);
    BitWriter wOversubscribed;  // a dynamic block whose code-length code has four 1-bit codes
    wOversubscribed.Header(true, 2);
    wOversubscribed.Put(0, 5);
    wOversubscribed.Put(0, 5);
    wOversubscribed.Put(0, 4);
    wOversubscribed.Put(1, 3);
    wOversubscribed.Put(1, 3);
    wOversubscribed.Put(1, 3);
    wOversubscribed.Put(1, 3);
    BitWriter wRepeatFirst;  // a dynamic block whose first length repeats the one before it
    wRepeatFirst.Header(true, 2);
    wRepeatFirst.Put(0, 5);
    wRepeatFirst.Put(0, 5);
    wRepeatFirst.Put(0, 4);
    wRepeatFirst.Put(1, 3);  // code-length symbols 16 and 17: one bit each
    wRepeatFirst.Put(1, 3);
    wRepeatFirst.Put(0, 3);
    wRepeatFirst.Put(0, 3);
    wRepeatFirst.Code(0, 1);  // 16 first
    wRepeatFirst.Put(0, 2);
    BitWriter wMissingCode;  // a dynamic code without its last 15-bit code, which the stream sends
    wMissingCode.DynamicHeader(true, ChainLiteralLengths(false), std::vector<int>(30, 5));
    wMissingCode.Dynamic('a');
    wMissingCode.Code(0x7FFF, 15);
    wMissingCode.Dynamic(256);
    BitWriter wNoEnd;  // the last block, not ended before the input ends
    wNoEnd.Header(true, 1);
    FixedLiterals(wNoEnd, "abc");

    const struct {
        const char* szName;
        std::string sStream;
        uint32_t ulOriginal;
    } cases[] = {
        {"cut_by_one_byte", sGood.substr(0, sGood.size() - 1), ulSize},
        {"cut_in_half", sGood.substr(0, sGood.size() / 2), ulSize},
        {"cut_to_nothing", "", ulSize},
        {"one_byte_left_over", sGood + std::string(1, '\0'), ulSize},
        {"a_second_stream_behind_it", sGood + RawDeflate("more"), ulSize},
        {"longer_than_the_original", sGood, ulSize - 1},
        {"longer_than_an_empty_original", sGood, 0},
        {"longer_by_one_window", sGood, ulSize - 32768},
        {"shorter_than_the_original", sGood, ulSize + 1},
        {"shorter_by_a_window", sGood, ulSize + 40000},
        {"fixed_literal_286", wBadLiteral.Take(), 3},
        {"fixed_distance_code_30", wBadDistance.Take(), 6},
        {"distance_beyond_the_output", wTooFar.Take(), 6},
        {"stored_length_check_wrong", wStoredCheck.Take(), 3},
        {"stored_block_longer_than_the_input", wStoredLong.Take(), 5},
        {"block_type_3", wType3.Take(), 0},
        {"oversubscribed_code", wOversubscribed.Take(), 0},
        {"repeat_without_a_length_before", wRepeatFirst.Take(), 0},
        {"last_block_without_end", wNoEnd.Take(), 3},
        {"code_missing_from_an_incomplete_code", wMissingCode.Take(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        std::string sZlib;
        EXPECT_FALSE(RawInflate(c.sStream, &sZlib) && sZlib.size() == c.ulOriginal);
        Inflated r = Inflate(c.sStream, c.ulOriginal);
        EXPECT_EQ(r.nRc, CHUNKS_BAD_STREAM);
        EXPECT_LE(r.sOut.size(), c.ulOriginal);
        FinishRow();
    }
}

TEST_F(InflateTest, FailingCallsGiveTheirResults)
{
    const std::string sData = Words(100000, 10);
    const std::string sStream = RawDeflate(sData);
    const uint32_t ulSize = static_cast<uint32_t>(sData.size());
    const struct {
        const char* szName;
        fake::Op op;
        int nNth;
        int nRc;
    } cases[] = {
        {"no_memory", fake::OP_MALLOC, 1, CHUNKS_NO_MEMORY},
        {"first_read", fake::OP_READ, 1, CHUNKS_READ_FAILED},
        {"a_later_read", fake::OP_READ, 5, CHUNKS_READ_FAILED},
        {"first_write", fake::OP_WRITE, 1, CHUNKS_WRITE_FAILED},
        {"a_later_write", fake::OP_WRITE, 2, CHUNKS_WRITE_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::FailCall(c.op, fake::CallCount(c.op) + c.nNth);
        EXPECT_EQ(Inflate(sStream, ulSize).nRc, c.nRc);
        FinishRow();
    }
    // A disk that fills up: the write falls short.
    fake::SetDiskSpace(40000);
    EXPECT_EQ(Inflate(sStream, ulSize).nRc, CHUNKS_WRITE_FAILED);
}

TEST_F(InflateTest, AReadThatEndsEarlyIsAReadFailure)
{
    // The handle holds fewer bytes than the stored size says.
    const std::string sStream = RawDeflate(Words(50000, 11));
    fake::PutFile(kStream, sStream.substr(0, 1000));
    int nIn = plat::open(kStream, plat::OPEN_READ);
    EXPECT_EQ(InflateChunks(nIn, -1, static_cast<uint32_t>(sStream.size()), 50000, nullptr), CHUNKS_READ_FAILED);
    plat::close(nIn);
}

}  // namespace
