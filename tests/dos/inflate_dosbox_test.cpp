// The core's inflater as the DOS build compiles it, in DOSBox: INFLATE.EXE
// (tests/bench/inflate_file.cpp) inflates zlib-made streams of each block
// kind to zlib's bytes with zlib's CRC, and refuses a stream cut short and
// one whose original size is wrong, in one session; stored blocks of every
// length around the window's 32,768 bytes, each in a session of its own.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "dosbox_runner.h"
#include "support/raw_deflate.h"

namespace {

// Text-like bytes with runs and binary pieces, so that zlib uses matches of
// every length and distances across the whole window.
std::string Corpus(size_t n)
{
    static const char* const aszWords[] = {"SETUP ", "copies ", "the ", "files ", "\r\n", "C:\\DOS ",
                                           "README.TXT ", "disk ", "of ", "0123456789 "};
    std::string s;
    uint32_t ul = 7;
    while (s.size() < n) {
        ul = ul * 1103515245u + 12345u;
        s += aszWords[(ul >> 16) % 10];
        if ((ul >> 8) % 5 == 0)
            s.append((ul >> 20) % 300, static_cast<char>(ul >> 24));
        if ((ul >> 4) % 9 == 0)
            s += static_cast<char>(ul >> 12);
    }
    s.resize(n);
    return s;
}

std::string Crc(const std::string& s)
{
    return std::to_string(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// A stored block of the bytes s (at most 65,535), the last of its stream
// when bLast, written from a byte boundary.
std::string StoredBlock(const std::string& s, bool bLast)
{
    const unsigned nLen = static_cast<unsigned>(s.size());
    const unsigned nCheck = ~nLen & 0xFFFF;
    std::string sBlock(1, static_cast<char>(bLast ? 1 : 0));
    sBlock += static_cast<char>(nLen & 0xFF);
    sBlock += static_cast<char>(nLen >> 8);
    sBlock += static_cast<char>(nCheck & 0xFF);
    sBlock += static_cast<char>(nCheck >> 8);
    return sBlock + s;
}

// The fixed-code block of the literals s by zlib, not the last, followed by
// zlib's empty stored block that brings the stream to a byte boundary.
std::string FixedLiterals(const std::string& s)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_FIXED) != Z_OK)
        return "";
    unsigned char ab[256];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = static_cast<uInt>(s.size());
    z.next_out = ab;
    z.avail_out = sizeof ab;
    deflate(&z, Z_SYNC_FLUSH);
    std::string sOut(reinterpret_cast<char*>(ab), sizeof ab - z.avail_out);
    deflateEnd(&z);
    return sOut;
}

TEST(InflateInDos, StreamsInflateToZlibsBytesAndDamageIsRefused)
{
    KORM_REQUIRE_DOSBOX();
    const std::string sData = Corpus(150000);
    const std::string sDynamic = support::RawDeflate(sData, 9);
    const struct {
        const char* szName;  // 8.3 stem of the stream, its output and its result
        std::string sStream;
        size_t nOriginal;
        int nRc;
    } cases[] = {
        {"DYNAMIC", sDynamic, sData.size(), 0},
        {"FIXED", support::RawDeflate(sData, 9, Z_FIXED), sData.size(), 0},
        {"STORED", support::RawDeflate(sData, 0), sData.size(), 0},
        {"RUNS", support::RawDeflate(sData, 9, Z_RLE, 5000), sData.size(), 0},
        {"EMPTY", support::RawDeflate(""), 0, 0},
        {"CUT", sDynamic.substr(0, sDynamic.size() - 2), sData.size(), 3},
        {"LONGER", sDynamic, sData.size() - 1, 3},
    };
    dosbox::DosFolder c;
    c.CopyIn(KORM_INFLATE_EXE, "INFLATE.EXE");
    std::vector<std::string> asLines;
    for (const auto& row : cases) {
        const std::string sName = row.szName;
        c.Write(sName + ".DFL", row.sStream);
        asLines.push_back("INFLATE " + sName + ".DFL " + std::to_string(row.nOriginal) + " " + sName + ".OUT > " +
                          sName + ".TXT");
        dosbox::AppendSaveErrorlevel(&asLines, sName + ".RC");
    }
    dosbox::DosboxResult r = dosbox::RunDosBatch(c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.szName);
        const std::string sName = row.szName;
        EXPECT_EQ(dosbox::ReadErrorlevel(c, sName + ".RC"), row.nRc);
        if (row.nRc != 0) {
            EXPECT_EQ(c.Read(sName + ".TXT").substr(0, 2), std::to_string(row.nRc) + " ");
            continue;
        }
        const std::string sExpected = sData.substr(0, row.nOriginal);
        EXPECT_EQ(c.Read(sName + ".TXT"), "0 " + Crc(sExpected) + "\r\n");
        EXPECT_TRUE(c.Read(sName + ".OUT") == sExpected);
    }
}

// Stored blocks copied through the 32 KiB window: shorter than it, as long,
// longer, nearly twice as long and the longest there is; one that starts at
// an odd place in it; two in a row across its end. Each row runs alone, so
// that a hang shows as its own timeout and the other rows still report.
TEST(InflateInDos, StoredBlocksAroundTheWindowInflateToZlibsBytes)
{
    KORM_REQUIRE_DOSBOX();
    const std::string sData = Corpus(65535);
    const std::string sLiterals = "SET";
    const struct {
        const char* szName;  // 8.3 stem of the stream, its output and its result
        std::string sStream;
        std::string sOriginal;
    } cases[] = {
        {"S32767", StoredBlock(sData.substr(0, 32767), true), sData.substr(0, 32767)},
        {"S32768", StoredBlock(sData.substr(0, 32768), true), sData.substr(0, 32768)},
        {"S32769", StoredBlock(sData.substr(0, 32769), true), sData.substr(0, 32769)},
        {"S56187", StoredBlock(sData.substr(0, 56187), true), sData.substr(0, 56187)},
        {"S65535", StoredBlock(sData, true), sData},
        {"ODDSTART", FixedLiterals(sLiterals) + StoredBlock(sData, true), sLiterals + sData},
        {"TWOBLOCK", StoredBlock(sData.substr(0, 20000), false) + StoredBlock(sData.substr(20000, 20001), true),
         sData.substr(0, 40001)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.szName);
        const std::string sName = row.szName;
        std::string sExpected;
        ASSERT_TRUE(support::RawInflate(row.sStream, &sExpected));
        ASSERT_TRUE(sExpected == row.sOriginal);
        dosbox::DosFolder c;
        c.CopyIn(KORM_INFLATE_EXE, "INFLATE.EXE");
        c.Write(sName + ".DFL", row.sStream);
        std::vector<std::string> asLines = {"INFLATE " + sName + ".DFL " + std::to_string(sExpected.size()) + " " +
                                            sName + ".OUT > " + sName + ".TXT"};
        dosbox::AppendSaveErrorlevel(&asLines, sName + ".RC");
        dosbox::DosboxOptions options;
        options.nTimeoutSeconds = 20;
        dosbox::DosboxResult r = dosbox::RunDosBatch(c, asLines, options);
        EXPECT_FALSE(r.bTimedOut);
        if (!r.bFinished) {
            ADD_FAILURE() << "INFLATE did not finish\n" << r.sLog;
            continue;
        }
        EXPECT_EQ(dosbox::ReadErrorlevel(c, sName + ".RC"), 0);
        EXPECT_EQ(c.Read(sName + ".TXT"), "0 " + Crc(sExpected) + "\r\n");
        EXPECT_TRUE(c.Read(sName + ".OUT") == sExpected);
    }
}

}  // namespace
