// The host's CRC-32: known values of the zip format's CRC, and chains of
// calls that must give the CRC of all their bytes.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "platform/platform.h"
#include "support/package_builder.h"

namespace {

// The CRC starts from 0 and the count is narrowed to 16 bits, so a string of 65536 bytes would be
// passed as 0 bytes. The cases here stay far below that; longer data has to go through several
// chained calls, as in LargestPiecesAgreeWithTheReference.
uint32_t Crc(const std::string& s)
{
    return plat::crc32(0, s.data(), static_cast<uint16_t>(s.size()));
}

TEST(HostChecksum, KnownValues)
{
    const struct {
        const char* szName;
        std::string sBytes;
        uint32_t ulCrc;
    } cases[] = {
        {"no_bytes_give_zero", "", 0x00000000u},
        {"one_letter", "a", 0xE8B7BE43u},
        {"check_value_of_the_zip_crc", "123456789", 0xCBF43926u},
        {"sentence", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"nul_bytes_count", std::string(4, '\0'), 0x2144DF1Cu},
        {"high_bytes_are_unsigned", std::string(1, '\xFF'), 0xFF000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(Crc(c.sBytes), c.ulCrc);
        // The tests further down have no literal to compare with and rely on support::Crc32 alone,
        // so the reference is held to the same known values first.
        EXPECT_EQ(support::Crc32(c.sBytes), c.ulCrc) << "the reference itself is wrong";
    }
}

TEST(HostChecksum, ChainedCallsGiveTheCrcOfAllBytes)
{
    const std::string s = "123456789";
    // Both ends are included: at 0 the first call gets no bytes, at 9 the second gets none, and an
    // empty piece must hand on the CRC it was given. At 4 the pieces are "1234" and "56789".
    for (size_t nSplit = 0; nSplit <= s.size(); ++nSplit) {
        SCOPED_TRACE(nSplit);
        uint32_t ul = plat::crc32(0, s.data(), static_cast<uint16_t>(nSplit));
        ul = plat::crc32(ul, s.data() + nSplit, static_cast<uint16_t>(s.size() - nSplit));
        EXPECT_EQ(ul, 0xCBF43926u);
    }
}

std::string Noise(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        // The product wraps modulo 2^32, which is well defined for unsigned values, and the fixed
        // start makes a failure repeat with the same bytes.
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after a few
        // steps.
        c = static_cast<char>(x >> 16);
    }
    return s;
}

TEST(HostChecksum, EveryLengthAndPlacementAgreesWithTheReference)
{
    // Lengths on both sides of the 64-byte lanes and the 16-byte blocks, at
    // every offset within 16 bytes, and carried on from a CRC that is not 0.
    const std::string sAll = Noise(600);
    const std::string sBefore = "prefix";
    for (size_t nAt = 0; nAt < 16; ++nAt) {
        for (size_t nLen = 0; nLen + nAt <= sAll.size() && nLen <= 400; ++nLen) {
            const std::string s = sAll.substr(nAt, nLen);
            // The pointer goes into sAll itself, since the copy in s has an alignment of its own
            // and would lose the offset under test.
            ASSERT_EQ(plat::crc32(0, sAll.data() + nAt, static_cast<uint16_t>(nLen)), support::Crc32(s))
                << "offset " << nAt << ", " << nLen << " bytes";
            uint32_t ul = plat::crc32(0, sBefore.data(), static_cast<uint16_t>(sBefore.size()));
            ASSERT_EQ(plat::crc32(ul, sAll.data() + nAt, static_cast<uint16_t>(nLen)), support::Crc32(sBefore + s))
                << "carried on: offset " << nAt << ", " << nLen << " bytes";
        }
    }
}

TEST(HostChecksum, LargestPiecesAgreeWithTheReference)
{
    // 98303 bytes are more than one 16-bit count can express, so the data goes in as 65535, the
    // largest count, and then the remaining 32768.
    const std::string s = Noise(65535 + 32768);
    uint32_t ul = plat::crc32(0, s.data(), 65535);
    ul = plat::crc32(ul, s.data() + 65535, 32768);
    EXPECT_EQ(ul, support::Crc32(s));
}

}  // namespace
