// The host's deflate: every way a file is compressed gives back its bytes
// through zlib, with the CRC and length it reports; files that do not
// shrink and short sources write nothing; the size rules pick the method
// the README names; the same bytes give the same stream.
#include "host_test_support.h"

#include "platform/platform.h"
#include "support/package_builder.h"
#include "support/raw_deflate.h"

#include <zlib.h>
#include <zopfli/zopfli.h>

#include <stdint.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace host_test {
namespace {

struct Deflated {
    int rc = -1;
    std::string sStream;  // what arrived in the target file
    uint32_t ulCrc = 0;
    uint32_t ulStored = 0;
};

class HostCompressor : public TempDirTest {
protected:
    // plat::deflate of the file IN holding sBytes, told it holds ulSize
    // bytes, into the new file OUT.
    Deflated Deflate(const std::string& sBytes, uint32_t ulSize)
    {
        WriteFile("IN", sBytes);
        Deflated d;
        int nSource = plat::open("IN", plat::OPEN_READ);
        int nTarget = plat::open("OUT", plat::OPEN_CREATE);
        EXPECT_GE(nSource, 0);
        EXPECT_GE(nTarget, 0);
        d.rc = plat::deflate(nSource, nTarget, ulSize, &d.ulCrc, &d.ulStored);
        plat::close(nSource);
        plat::close(nTarget);
        d.sStream = ReadFile("OUT").value_or("<no OUT>");
        return d;
    }
    Deflated Deflate(const std::string& sBytes) { return Deflate(sBytes, static_cast<uint32_t>(sBytes.size())); }
};

// Text of nSize bytes from a small vocabulary in a fixed pseudo-random
// order: it shrinks to about a third, like the texts vendors ship.
std::string Words(size_t nSize, uint32_t ulSeed = 1)
{
    static const char* const aszWords[] = {"the ", "installer ", "copies ", "files ", "to ", "a ", "drive ",
                                           "and ", "runs ", "setup ", "of ", "DOS\r\n", "disk ", "program "};
    std::string s;
    uint32_t x = ulSeed;
    while (s.size() < nSize) {
        x = x * 1103515245u + 12345u;
        s += aszWords[(x >> 16) % (sizeof aszWords / sizeof aszWords[0])];
    }
    s.resize(nSize);
    return s;
}

std::string Noise(size_t nSize)
{
    std::string s(nSize, '\0');
    uint32_t x = 7;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Parts unlike each other, which want blocks with codes of their own: text,
// a table of counting 16-bit words, zeros, bytes of a small alphabet.
std::string Mixed()
{
    std::string s = Words(30000);
    for (int i = 0; i < 8000; ++i) {
        s += static_cast<char>(i & 0xFF);
        s += static_cast<char>(i >> 8);
    }
    s += std::string(5000, '\0');
    const std::string sNoise = Noise(20000);
    for (char c : sNoise)
        s += static_cast<char>('A' + (static_cast<unsigned char>(c) & 7));
    return s + Words(10000, 2);
}

std::string Zopfli(const std::string& s, int nIterations)
{
    ZopfliOptions opts;
    ZopfliInitOptions(&opts);
    opts.numiterations = nIterations;
    unsigned char* pb = nullptr;
    size_t n = 0;
    ZopfliCompress(&opts, ZOPFLI_FORMAT_DEFLATE, reinterpret_cast<const unsigned char*>(s.data()), s.size(), &pb,
                   &n);
    std::string sOut(reinterpret_cast<char*>(pb), n);
    ::free(pb);
    return sOut;
}

// zlib's stream as the compressor's streamed path makes it: level 9,
// memory level 8.
std::string ZlibStream(const std::string& s)
{
    return support::RawDeflate(s, 9, Z_DEFAULT_STRATEGY, 0, 8);
}

TEST_F(HostCompressor, StreamsGiveBackTheBytesWithTheirCrcAndLength)
{
    const struct {
        const char* szName;
        std::string sBytes;
    } aCases[] = {
        {"text", Words(50000)},
        {"parts_that_want_blocks_of_their_own", Mixed()},
        {"one_byte_repeated", std::string(100000, 'x')},
        {"short_run_in_a_fixed_code_block", std::string(30, 'a')},
        {"zopfli_alone_from_one_mib", Words(1u << 20, 3)},
        {"streamed_by_zlib", Words((4u << 20) + 1, 4)},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szName);
        const Deflated d = Deflate(c.sBytes);
        ASSERT_EQ(plat::DEFLATE_DONE, d.rc);
        EXPECT_EQ(d.sStream.size(), d.ulStored);
        EXPECT_LT(d.ulStored, c.sBytes.size());
        EXPECT_EQ(support::Crc32(c.sBytes), d.ulCrc);
        const std::optional<std::string> sBack = support::ZlibInflate(d.sStream);
        ASSERT_TRUE(sBack.has_value()) << "zlib finds the stream damaged or too long";
        EXPECT_TRUE(*sBack == c.sBytes) << "zlib gives back other bytes";
    }
}

TEST_F(HostCompressor, WhatDoesNotShrinkOrDoesNotArriveWritesNothing)
{
    const struct {
        const char* szName;
        std::string sBytes;
        uint32_t ulSize;
        int rc;
    } aCases[] = {
        {"empty_file", "", 0, plat::DEFLATE_NOT_SMALLER},
        {"one_byte", "A", 1, plat::DEFLATE_NOT_SMALLER},
        {"noise", Noise(40000), 40000, plat::DEFLATE_NOT_SMALLER},
        {"noise_streamed_by_zlib", Noise((4u << 20) + 10), (4u << 20) + 10, plat::DEFLATE_NOT_SMALLER},
        {"source_shorter_than_told", Words(1000), 1001, plat::DEFLATE_READ_FAILED},
        {"streamed_source_shorter_than_told", Words(4u << 20), (4u << 20) + 1, plat::DEFLATE_READ_FAILED},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szName);
        const Deflated d = Deflate(c.sBytes, c.ulSize);
        EXPECT_EQ(c.rc, d.rc);
        EXPECT_EQ("", d.sStream);
    }
}

TEST_F(HostCompressor, TheSizeOfAFileChoosesTheMethod)
{
    // Below 1 MiB zopfli at 15 iterations; from 1 MiB to 4 MiB zopfli at
    // one iteration; above, zlib at level 9 (memory level 8).
    const std::string sMixed = Mixed();
    const Deflated dMixed = Deflate(sMixed);
    ASSERT_EQ(plat::DEFLATE_DONE, dMixed.rc);
    EXPECT_TRUE(dMixed.sStream == Zopfli(sMixed, 15));
    EXPECT_FALSE(dMixed.sStream == Zopfli(sMixed, 1)) << "the iterations make no difference here";

    const struct {
        const char* szName;
        std::string sBytes;
        bool bZlib;
    } aCases[] = {
        // Runs of one byte, which zopfli goes through fast; text for zlib,
        // whose blocks end where its memory level says.
        {"one_mib", std::string(1u << 20, 'x'), false},
        {"four_mib", std::string(4u << 20, 'x'), false},
        {"four_mib_and_one_byte", std::string((4u << 20) + 1, 'x'), true},
        {"four_mib_and_one_byte_of_text", Words((4u << 20) + 1, 6), true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szName);
        const Deflated d = Deflate(c.sBytes);
        ASSERT_EQ(plat::DEFLATE_DONE, d.rc);
        EXPECT_TRUE(d.sStream == (c.bZlib ? ZlibStream(c.sBytes) : Zopfli(c.sBytes, 1)));
    }
}

TEST_F(HostCompressor, TheSameBytesGiveTheSameStream)
{
    const std::string sMixed = Mixed();
    const Deflated d1 = Deflate(sMixed);
    const Deflated d2 = Deflate(sMixed);
    ASSERT_EQ(plat::DEFLATE_DONE, d1.rc);
    EXPECT_TRUE(d1.sStream == d2.sStream);
}

}  // namespace
}  // namespace host_test
