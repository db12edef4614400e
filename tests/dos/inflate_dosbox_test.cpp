// The core's inflater as the DOS build compiles it, in DOSBox: INFLATE.EXE
// (tests/bench/inflate_file.cpp) inflates zlib-made streams of each block
// kind to zlib's bytes with zlib's CRC, and refuses a stream cut short and
// one whose original size is wrong, in one session.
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

}  // namespace
