// The checksum trailer's bytes: what the encoder writes, byte for byte, and
// every kind of damage the decoder must refuse.
#include <cstring>

#include "package/checksum_trailer.h"
#include "test_support.h"

namespace {

using unit::Crc32;
using unit::Le16;
using unit::Le32;

// Compares trailers from the encoder with bytes put together by hand, then hands intact and
// damaged ones to the decoder and to the two functions that recognise a signature or a footer. A
// trailer is a signature, one 32-bit value per file, the head value and a 14-byte footer of
// signature, count, start offset and check. The shared helper fills its buffer with 0x55 first, so
// a byte the encoder skips shows up as a difference. The decoder is given the count and the offset
// by its caller and must find the same figures in the footer.
std::string Encode(const std::vector<uint32_t>& files, uint32_t ulHead, uint32_t ulEnd)
{
    uint16_t n = static_cast<uint16_t>(files.size());
    std::string s(TrailerSize(n), '\x55');
    EncodeTrailer(reinterpret_cast<unsigned char*>(&s[0]), files.data(), n, ulHead, ulEnd);
    return s;
}

TEST(ChecksumTrailer, EncodesSignatureEntriesHeadAndFooter)
{
    const struct {
        const char* szName;
        std::vector<uint32_t> files;
        uint32_t ulHead;
        uint32_t ulEnd;
    } cases[] = {
        {"no_files", {}, 0x11223344u, 58},
        {"one_file", {0xCBF43926u}, 0xA1B2C3D4u, 70000},
        {"entries_in_table_order", {1, 0, 0xFFFFFFFFu}, 7, 0x01020304u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        std::string sExpected = "KXCK";
        for (uint32_t ul : c.files)
            sExpected += Le32(ul);
        // Without files the parts come to 4 + 4 + 4 + 2 + 4 + 4 = 22 bytes, the last 4 being the
        // check added below.
        sExpected += Le32(c.ulHead) + "KXCK" + Le16(static_cast<uint16_t>(c.files.size())) + Le32(c.ulEnd);
        // The argument is worked out before the append, so the check covers everything from the
        // first signature to the offset, but not itself.
        sExpected += Le32(Crc32(sExpected));
        const std::string s = Encode(c.files, c.ulHead, c.ulEnd);
        EXPECT_EQ(s, sExpected);
        EXPECT_EQ(s.size(), 22u + 4 * c.files.size());
    }
}

TEST(ChecksumTrailer, SizeGrowsByFourPerFile)
{
    EXPECT_EQ(TrailerSize(0), 22u);
    EXPECT_EQ(TrailerSize(1), 26u);
    EXPECT_EQ(TrailerSize(1723), 22u + 4u * 1723);
}

TEST(ChecksumTrailer, DecodesWhatWasEncoded)
{
    const std::vector<uint32_t> files = {0xDEADBEEFu, 0, 0x00000001u};
    const std::string s = Encode(files, 0x87654321u, 12345);
    // The preset 9s make the stored 0 of the second entry prove that the decoder wrote it.
    uint32_t aul[3] = {9, 9, 9};
    uint32_t ulHead = 9;
    ASSERT_EQ(DecodeTrailer(reinterpret_cast<const unsigned char*>(s.data()), 3, 12345, aul, &ulHead),
              TRAILER_VALID);
    EXPECT_EQ(aul[0], 0xDEADBEEFu);
    EXPECT_EQ(aul[1], 0u);
    EXPECT_EQ(aul[2], 1u);
    EXPECT_EQ(ulHead, 0x87654321u);
}

TEST(ChecksumTrailer, RefusesEveryDamage)
{
    const std::string sGood = Encode({0x10203040u, 0x50607080u}, 0x0A0B0C0Du, 4000);
    // Two files give 22 + 8 = 30 bytes, so the footer starts at 16: signature at 16, count at 20,
    // offset at 22, check at 26.
    const size_t nFooter = sGood.size() - 14;
    // Each row flips one bit at an offset, or asks with other table figures.
    const struct {
        const char* szName;
        size_t nFlip;  // npos: nothing flipped
        uint16_t nCount;
        uint32_t ulEnd;
    } cases[] = {
        {"start_signature_damaged", 1, 2, 4000},
        {"first_entry_damaged", 4, 2, 4000},
        {"last_entry_damaged", 15, 2, 4000},
        {"head_crc_damaged", 12, 2, 4000},
        {"footer_signature_damaged", nFooter + 3, 2, 4000},
        {"footer_count_damaged", nFooter + 4, 2, 4000},
        {"footer_offset_damaged", nFooter + 9, 2, 4000},
        {"footer_check_damaged", nFooter + 13, 2, 4000},
        {"table_says_other_offset", std::string::npos, 2, 4001},
        {"table_says_other_count", std::string::npos, 1, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        std::string s = sGood;
        if (c.nFlip != std::string::npos)
            s[c.nFlip] = static_cast<char>(s[c.nFlip] ^ 0x04);
        // The buffer must have the size that belongs to the count passed in. The one-file row cuts
        // 30 bytes to 26, which puts the expected footer at 12, where the head value lies.
        s.resize(TrailerSize(c.nCount), '\0');
        // Outputs may be stored only after the whole trailer has been accepted; the 7s reveal an
        // early write.
        uint32_t aul[2] = {7, 7};
        uint32_t ulHead = 7;
        EXPECT_EQ(DecodeTrailer(reinterpret_cast<const unsigned char*>(s.data()), c.nCount, c.ulEnd, aul, &ulHead),
                  TRAILER_INVALID);
        EXPECT_EQ(aul[0], 7u) << "an output was written for a refused trailer";
        EXPECT_EQ(ulHead, 7u) << "an output was written for a refused trailer";
    }
}

TEST(ChecksumTrailer, SignatureStartsAreRecognised)
{
    const struct {
        const char* szName;
        std::string s;
        int bStarts;
    } cases[] = {
        {"whole_signature", "KXCK", 1},
        {"signature_and_more", "KXCKxyz", 1},
        {"one_byte_prefix", "K", 1},
        {"three_byte_prefix", "KXC", 1},
        {"other_case", "kxck", 0},
        {"last_byte_differs", "KXCL", 0},
        {"first_byte_differs", "XXCK", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(StartsSignature(reinterpret_cast<const unsigned char*>(c.s.data()),
                                  static_cast<uint32_t>(c.s.size())),
                  c.bStarts);
    }
}

TEST(ChecksumTrailer, FooterIsTheSignatureWithAnOffsetAndCountThatReachTheEnd)
{
    // The footer of a trailer of 3 files at offset 1000 ends a file of 1034 bytes.
    const std::string sFooter = Encode({1, 2, 3}, 9, 1000).substr(TrailerSize(3) - 14);
    std::string sOtherCount = sFooter;
    // Count 3 becomes 4 while the check stays as it was. The row with length 1038 still expects a
    // match, so IsFooter goes by signature, count and offset and leaves the check to the decoder.
    sOtherCount[4] = 4;
    std::string sNoSignature = sFooter;
    sNoSignature[0] = 'X';
    // 65535 files need 22 + 4 * 65535 = 262162 bytes, more than 16 bits can hold. Against a length
    // of 1000 such a trailer cannot fit, even at offset 0.
    const std::string sHugeCount = std::string("KXCK") + Le16(0xFFFF) + Le32(0) + Le32(0);
    const struct {
        const char* szName;
        std::string s;
        uint32_t ulLength;
        int bFooter;
    } cases[] = {
        {"ends_the_file_it_describes", sFooter, 1034, 1},
        {"file_one_byte_longer", sFooter, 1035, 0},
        {"file_one_byte_shorter", sFooter, 1033, 0},
        {"count_that_moves_the_start", sOtherCount, 1034, 0},
        {"count_with_the_start_moved_along", sOtherCount, 1038, 1},
        {"signature_missing", sNoSignature, 1034, 0},
        {"trailer_longer_than_the_file", sHugeCount, 1000, 0},
        {"largest_count_at_offset_zero", sHugeCount, TrailerSize(0xFFFF), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(IsFooter(reinterpret_cast<const unsigned char*>(c.s.data()), c.ulLength), c.bFooter);
    }
}

}  // namespace
