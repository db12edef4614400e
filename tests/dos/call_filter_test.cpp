// deflate_image's call filter, run through the tool on small images: each
// 66h E8h of the code part with its 4 bytes inside it gets the call's target
// in place of its rel32, the data stays as it is, and the scan of the
// expanding entry (UnfilterCalls, its model; the entry itself runs in
// DOSBox on EXPTEST.EXE and EXPCUT.EXE) gives the image back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "dos_test_support.h"
#include "support/process.h"

namespace {

// A folder of its own for the tool's files, removed at the end.
class CallFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        char szDir[] = "/tmp/korm_call_filter_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(szDir));
        m_sDir = szDir;
    }
    void TearDown() override
    {
        for (const char* sz : {"IMG", "IMG.map", "OUT.dfl", "OUT.ld"})
            std::remove((m_sDir + "/" + sz).c_str());
        rmdir(m_sDir.c_str());
    }

    // Runs the tool on sImage, whose code part is its first nCode bytes:
    // its status, and in *psExpanded its stream expanded.
    int Deflate(const std::string& sImage, size_t nCode, std::string* psExpanded)
    {
        std::ofstream(m_sDir + "/IMG", std::ios::binary) << sImage;
        std::ofstream(m_sDir + "/IMG.map") << "0x" << std::hex << (sImage.size() + 15) / 16 << " __code_paras = .\n"
                                           << "0x" << nCode << " __code_bytes = .\n";
        support::RunOptions opts;
        opts.strCwd = m_sDir;
        opts.args = {"IMG", "IMG.map", "OUT.dfl", "OUT.ld"};
        support::Result r = support::Run(KORM_DEFLATE_IMAGE, opts);
        m_sErr = r.strErr;
        bool bEnds = false;
        *psExpanded = InflateRaw(support::ReadFile(m_sDir + "/OUT.dfl").value_or(""), 0, &bEnds);
        return r.nStatus;
    }
    std::string Ld() { return support::ReadFile(m_sDir + "/OUT.ld").value_or(""); }

    std::string m_sDir;
    std::string m_sErr;  // the tool's standard error
};

uint32_t g_ulSeed = 0x9E3779B9;

uint32_t Next()
{
    g_ulSeed ^= g_ulSeed << 13;
    g_ulSeed ^= g_ulSeed >> 17;
    g_ulSeed ^= g_ulSeed << 5;
    return g_ulSeed;
}

// Data behind the code part: bytes of uneven frequencies, so that the
// stream has codes of its own (which the tool demands), led by a call's
// bytes that must stay as they are.
std::string Data()
{
    std::string s("\x66\xE8\x01\x02\x03\x04", 6);
    while (s.size() < 8000) {
        unsigned n = 0;
        while (n < 20 && (Next() & 1))
            ++n;
        s += static_cast<char>(n * 3);
    }
    return s;
}

TEST_F(CallFilter, EachCallOfTheCodePartGetsItsTarget)
{
    struct Case {
        const char* szName;
        std::string sCode;      // the code part, from offset 0
        std::string sFiltered;  // what the stream holds of it
    };
    const Case aCases[] = {
        {"call_at_the_start", std::string("\x66\xE8\x10\x00\x00\x00\x90", 7),
         std::string("\x66\xE8\x16\x00\x00\x00\x90", 7)},
        {"backward_call", std::string("\x90\x90\x66\xE8\xF8\xFF\xFF\xFF", 8), std::string("\x90\x90\x66\xE8\x00\x00\x00\x00", 8)},
        {"target_wraps_around_2_32", std::string("\x66\xE8\xFD\xFF\xFF\xFF\x90", 7),
         std::string("\x66\xE8\x03\x00\x00\x00\x90", 7)},
        {"carry_into_the_top_byte", std::string("\x90\x66\xE8\xFE\xFF\xFF\x7F", 7),
         std::string("\x90\x66\xE8\x05\x00\x00\x80", 7)},
        {"operand_prefix_twice", std::string("\x66\x66\xE8\x01\x00\x00\x00", 7),
         std::string("\x66\x66\xE8\x08\x00\x00\x00", 7)},
        {"call_in_a_calls_rel32_is_not_one", std::string("\x66\xE8\x66\xE8\x00\x00\x90\x90", 8),
         std::string("\x66\xE8\x6C\xE8\x00\x00\x90\x90", 8)},
        {"calls_back_to_back", std::string("\x66\xE8\x00\x00\x00\x00\x66\xE8\x00\x00\x00\x00", 12),
         std::string("\x66\xE8\x06\x00\x00\x00\x66\xE8\x0C\x00\x00\x00", 12)},
        {"call_that_ends_the_code_part", std::string("\x90\x66\xE8\x00\x00\x00\x00", 7),
         std::string("\x90\x66\xE8\x07\x00\x00\x00", 7)},
        {"call_cut_by_the_end_of_the_code_part", std::string("\x90\x90\x66\xE8\x00\x00\x00", 7),
         std::string("\x90\x90\x66\xE8\x00\x00\x00", 7)},
        {"other_opcodes_stay", std::string("\xE8\x00\x00\x00\x00\x66\xE9\x00\x00\x00\x00\xE8\x66", 13),
         std::string("\xE8\x00\x00\x00\x00\x66\xE9\x00\x00\x00\x00\xE8\x66", 13)},
    };
    const std::string sData = Data();
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        std::string sImage = k.sCode + sData;
        std::string sExpanded;
        ASSERT_EQ(0, Deflate(sImage, k.sCode.size(), &sExpanded));
        ASSERT_EQ(sImage.size(), sExpanded.size());
        EXPECT_EQ(k.sFiltered, sExpanded.substr(0, k.sCode.size()));
        EXPECT_EQ(sData, sExpanded.substr(k.sCode.size())) << "the data must stay as it is";
        EXPECT_TRUE(UnfilterCalls(sExpanded, k.sCode.size()) == sImage) << "the entry's scan must give the image back";
        EXPECT_NE(std::string::npos, Ld().find("__image_code_bytes = " + std::to_string(k.sCode.size()) + ";\n"));
    }
}

// Code of nothing but candidates and their overlaps: the entry's scan must
// meet the calls where the tool's met them.
TEST_F(CallFilter, EntrysScanUndoesTheToolOnDenseCandidates)
{
    static const char s_abSome[] = {'\x66', '\xE8', '\x00', '\xFF'};
    std::string sCode;
    while (sCode.size() < 2000)
        sCode += s_abSome[Next() % 4];
    std::string sImage = sCode + Data();
    std::string sExpanded;
    ASSERT_EQ(0, Deflate(sImage, sCode.size(), &sExpanded));
    ASSERT_EQ(sImage.size(), sExpanded.size());
    EXPECT_NE(sCode, sExpanded.substr(0, sCode.size()));
    EXPECT_TRUE(UnfilterCalls(sExpanded, sCode.size()) == sImage);
}

TEST_F(CallFilter, ToolRefusesACodePartWithoutRoomForACallOrBeyondTheImage)
{
    std::string sImage = Data();
    std::string sExpanded;
    for (size_t nCode : {size_t{5}, sImage.size() + 1}) {
        SCOPED_TRACE(nCode);
        EXPECT_EQ(1, Deflate(sImage, nCode, &sExpanded));
        EXPECT_NE(std::string::npos, m_sErr.find("no __code_bytes within the image")) << m_sErr;
    }
    EXPECT_EQ(0, Deflate(sImage, 6, &sExpanded)) << "the smallest code part";
}

}  // namespace
