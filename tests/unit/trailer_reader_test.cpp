// The trailer reader on an open package: no trailer, a good one, and each
// kind of damage and truncation; and the check of the head against it.
#include "platform/platform.h"
#include "test_support.h"
#include "unpack/checksums.h"

namespace {

using unit::BuildPackage;
using unit::BuildPackageWithTrailer;
using unit::CommandRecord;
using unit::Crc32;
using unit::FakeTest;
using unit::kPackage;
using unit::Pattern;
using unit::StubBytes;

// Fixture with one package shape for all the tests: three files, the middle one empty, and one
// command. Read and ReadWithEnd put a package into the fake, run ReadTrailer on a fresh handle and
// then probe where the handle stands. The offsets below are worked out by hand and must follow any
// change to the stub, the files or the number of commands.
class TrailerReaderTest : public FakeTest {
protected:
    const std::string m_sStub = StubBytes(60);
    const std::vector<unit::CarriedFile> m_files = {{"A.DAT", Pattern(700, 1)}, {"E.DAT", ""}, {"B.DAT", "bb"}};
    // The 60 repeats the stub's length. The sum is 718, and the payload of 700 + 0 + 2 bytes ends
    // at 1420, where a trailer begins.
    const uint32_t m_ulStart = 60 + 25 + 3 * 19 + 576;
    const uint32_t m_ulEnd = m_ulStart + 702;

    std::string Plain() const { return BuildPackage(m_sStub, m_files, {CommandRecord("", "", "x")}); }
    std::string Good() const { return BuildPackageWithTrailer(m_sStub, m_files, {CommandRecord("", "", "x")}); }

    // Runs the reader on sPackage as it stands; the file position afterwards
    // through *plPos (-1 when it cannot be told).
    int Read(const std::string& sPackage, uint32_t* aulCrc, uint32_t* pulHead, long* plPos)
    {
        return ReadWithEnd(sPackage, m_ulEnd, aulCrc, pulHead, plPos);
    }
    // The same with the payload ending at ulEnd, as the tables of a package
    // with other sizes would put it.
    int ReadWithEnd(const std::string& sPackage, uint32_t ulEnd, uint32_t* aulCrc, uint32_t* pulHead, long* plPos)
    {
        fake::PutFile(kPackage, sPackage);
        int nHandle = plat::open(kPackage, plat::OPEN_READ);
        // The 3 is the number of files in m_files, and aulCrc must have room for that many
        // entries.
        int rc = ReadTrailer(nHandle, static_cast<uint32_t>(sPackage.size()), 3, ulEnd, aulCrc, pulHead);
        unsigned char ab[2] = {0, 0};
        *plPos = -1;
        // The position is tested by reading on: the first two bytes of the package coming back
        // means the reader returned to the start. Any other place, or a failed read, leaves -1.
        if (plat::read(nHandle, ab, 2) == 2 && ab[0] == static_cast<unsigned char>(sPackage[0])
            && ab[1] == static_cast<unsigned char>(sPackage[1]))
            *plPos = 0;
        plat::close(nHandle);
        return rc;
    }
};

TEST_F(TrailerReaderTest, GoodTrailerGivesTheStoredCrcs)
{
    uint32_t aul[3] = {};
    uint32_t ulHead = 0;
    long lPos = -1;
    const std::string s = Good();
    EXPECT_EQ(Read(s, aul, &ulHead, &lPos), TRAILER_GOOD);
    EXPECT_EQ(aul[0], Crc32(m_files[0].sBytes));
    // The CRC of no bytes is 0, so the empty file still has an entry of its own.
    EXPECT_EQ(aul[1], 0u);
    EXPECT_EQ(aul[2], Crc32("bb"));
    EXPECT_EQ(ulHead, Crc32(s.substr(0, m_ulStart)));
    EXPECT_EQ(lPos, 0) << "the position is not back at the start";
}

TEST_F(TrailerReaderTest, EachShapeOfTheBytesBehindThePayload)
{
    const std::string sGood = Good();
    const std::string sPlain = Plain();
    const size_t nTrailer = sGood.size() - sPlain.size();
    // Changes one bit in a copy, so the length and all other bytes stay those of the good package.
    auto Flip = [&sGood](size_t nAt) {
        std::string s = sGood;
        s[nAt] = static_cast<char>(s[nAt] ^ 0x01);
        return s;
    };
    // The trailer is 34 bytes from 1420: signature at +0, three file CRCs from +4, head CRC at
    // +16, footer at +20. Counted from the file's end, the footer's signature is at 14, its count
    // at 10 and its check in the last 4 bytes. Too few bytes after a start signature, or after
    // part of one, mean truncated; a full or longer trailer that does not hold together means
    // damaged; bytes that resemble no trailer mean none.
    const struct {
        const char* szName;
        std::string sPackage;
        int rc;
    } cases[] = {
        {"no_bytes_behind_the_payload", sPlain, TRAILER_NONE},
        {"junk_behind_an_old_package", sPlain + "junk after the payload, no signature", TRAILER_NONE},
        {"one_junk_byte", sPlain + "x", TRAILER_NONE},
        {"good_trailer", sGood, TRAILER_GOOD},
        {"entry_damaged", Flip(m_ulEnd + 4), TRAILER_DAMAGED},
        {"head_crc_damaged", Flip(m_ulEnd + 16), TRAILER_DAMAGED},
        {"start_signature_damaged", Flip(m_ulEnd), TRAILER_DAMAGED},
        {"footer_signature_damaged", Flip(sGood.size() - 14), TRAILER_DAMAGED},
        {"footer_count_damaged", Flip(sGood.size() - 10), TRAILER_DAMAGED},
        {"footer_check_damaged", Flip(sGood.size() - 1), TRAILER_DAMAGED},
        {"bytes_appended_to_the_trailer", sGood + "x", TRAILER_DAMAGED},
        {"footer_without_room_for_entries", sPlain + sGood.substr(sGood.size() - 14), TRAILER_DAMAGED},
        {"last_byte_cut", sGood.substr(0, sGood.size() - 1), TRAILER_TRUNCATED},
        {"whole_footer_cut", sGood.substr(0, sGood.size() - 14), TRAILER_TRUNCATED},
        {"only_the_signature_left", sPlain + "KXCK", TRAILER_TRUNCATED},
        {"part_of_the_signature_left", sPlain + "KX", TRAILER_TRUNCATED},
        {"cut_inside_the_payload_is_for_the_table_check", sPlain.substr(0, sPlain.size() - 1), TRAILER_TRUNCATED},
    };
    // 22 is the signature, the head CRC and the 14-byte footer, with 4 more per file. The offsets
    // in the table rest on this length, so a different one ends the test here.
    ASSERT_EQ(nTrailer, 22u + 3 * 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        // The 7s mark the outputs, so a write by the reader shows even if it stores 0.
        uint32_t aul[3] = {7, 7, 7};
        uint32_t ulHead = 7;
        long lPos = -1;
        EXPECT_EQ(Read(c.sPackage, aul, &ulHead, &lPos), c.rc);
        if (c.rc != TRAILER_GOOD) {
            EXPECT_EQ(aul[0], 7u) << "an output was written without a good trailer";
            EXPECT_EQ(ulHead, 7u) << "an output was written without a good trailer";
        }
        EXPECT_EQ(lPos, 0) << "the position is not back at the start";
    }
}

TEST_F(TrailerReaderTest, FooterAtTheEndDecidesWhereverThePayloadEnds)
{
    // A size grown in the tables moves the payload's end into the trailer,
    // or to the file's end: the footer still ends the file, so the package
    // is damaged, never one without checksums.
    const std::string sGood = Good();
    const uint32_t ulTrailer = 22 + 3 * 4;
    const std::string sPlain = Plain();
    // A plain package whose last file ends in a footer of some other file
    // (a package carried last): its offset and count do not reach this
    // file's end, so it is no footer of this package.
    std::string sNested = BuildPackage(m_sStub, {{"A.DAT", Pattern(700, 1)}, {"E.DAT", ""}, {"B.DAT", "bb"}},
                                       {CommandRecord("", "", "x")});
    // This footer names offset 1420 and three files, so its trailer would end at 1454, while the
    // nested package is 1420 bytes long. That mismatch is what tells it from a footer of the
    // package itself.
    const std::string sForeignFooter = sGood.substr(sGood.size() - 14);
    // The 14 bytes cover both bytes of B.DAT and the last 12 of A.DAT. The length stays the same,
    // and a plain package has no checksum that would notice.
    sNested.replace(sNested.size() - 14, 14, sForeignFooter);
    // The growing rows move the supposed payload end from 1421 over the footer's start at 1440 to
    // the end of the file at 1454. The footer has to be looked for from the file's end, since no
    // start signature is found at any of these places.
    const struct {
        const char* szName;
        std::string sPackage;
        uint32_t ulEnd;
        int rc;
    } cases[] = {
        {"payload_grown_by_one_byte", sGood, m_ulEnd + 1, TRAILER_DAMAGED},
        {"payload_grown_to_leave_only_the_footer", sGood, m_ulEnd + ulTrailer - 14, TRAILER_DAMAGED},
        {"payload_grown_into_the_footer", sGood, m_ulEnd + ulTrailer - 13, TRAILER_DAMAGED},
        {"payload_grown_to_one_byte_before_the_end", sGood, m_ulEnd + ulTrailer - 1, TRAILER_DAMAGED},
        {"payload_grown_to_the_end_of_the_file", sGood, m_ulEnd + ulTrailer, TRAILER_DAMAGED},
        {"payload_shrunk_by_one_byte", sGood, m_ulEnd - 1, TRAILER_DAMAGED},
        {"plain_package_at_its_end", sPlain, m_ulEnd, TRAILER_NONE},
        {"foreign_footer_inside_the_last_file", sNested, m_ulEnd, TRAILER_NONE},
    };
    ASSERT_EQ(sGood.size(), m_ulEnd + ulTrailer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        uint32_t aul[3] = {7, 7, 7};
        uint32_t ulHead = 7;
        long lPos = -1;
        EXPECT_EQ(ReadWithEnd(c.sPackage, c.ulEnd, aul, &ulHead, &lPos), c.rc);
        EXPECT_EQ(aul[0], 7u) << "an output was written without a good trailer";
        EXPECT_EQ(lPos, 0) << "the position is not back at the start";
    }
}

TEST_F(TrailerReaderTest, FailedSeeksAndReadsAreReported)
{
    // The numbers follow the reader's way through a good package: seek and read for the signature,
    // for the footer and for the whole trailer, then the seek back. A change in that order or
    // number of calls moves the faults to other steps. The probe read in ReadWithEnd comes later
    // and does not disturb the counting.
    const struct {
        const char* szName;
        fake::Op op;
        int nNth;
    } cases[] = {
        {"first_seek_fails", fake::OP_SEEK, 1},
        {"footer_seek_fails", fake::OP_SEEK, 2},
        {"trailer_seek_fails", fake::OP_SEEK, 3},
        {"seek_back_fails", fake::OP_SEEK, 4},
        {"signature_read_fails", fake::OP_READ, 1},
        {"footer_read_fails", fake::OP_READ, 2},
        {"trailer_read_fails", fake::OP_READ, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::FailCall(c.op, c.nNth);
        // Outputs and position are left unset and are not examined, as a failed call leaves
        // nothing to rely on in them.
        uint32_t aul[3];
        uint32_t ulHead;
        long lPos;
        EXPECT_EQ(Read(Good(), aul, &ulHead, &lPos), TRAILER_READ_ERROR);
    }
}

TEST_F(TrailerReaderTest, HeadIsCheckedAgainstTheStoredCrc)
{
    const std::string s = Good();
    const uint32_t ulHead = Crc32(s.substr(0, m_ulStart));
    // A head that cannot be read in full must be told apart from one that reads well but differs.
    // The cap of 100 is far below the 718 bytes of the head, and the flipped top bit shows that
    // the whole 32-bit value is compared.
    const struct {
        const char* szName;
        uint32_t ulStored;
        std::function<void()> fnFault;
        int rc;
    } cases[] = {
        {"head_as_written", ulHead, [] {}, HEAD_MATCHES},
        {"stored_crc_differs", ulHead ^ 0x80000000u, [] {}, HEAD_DAMAGED},
        {"read_fails", ulHead, [] { fake::FailCall(fake::OP_READ, 1); }, HEAD_READ_ERROR},
        {"read_falls_short", ulHead, [] { fake::CapReads(kPackage, 100); }, HEAD_READ_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile(kPackage, s);
        // The fault is set after the reset, so that it is still in force, and before CheckHead
        // makes its first read.
        c.fnFault();
        int nHandle = plat::open(kPackage, plat::OPEN_READ);
        EXPECT_EQ(CheckHead(nHandle, m_ulStart, c.ulStored), c.rc);
        plat::close(nHandle);
    }
    // One changed byte anywhere in the head shows.
    for (uint32_t ulAt : {0u, 60u, m_ulStart - 1}) {
        SCOPED_TRACE(ulAt);
        fake::Reset();
        std::string sDamaged = s;
        // The places are the first byte of the stub, the first byte of the marker at 60, and the
        // last byte of the command record at 717.
        sDamaged[ulAt] = static_cast<char>(sDamaged[ulAt] ^ 0x10);
        fake::PutFile(kPackage, sDamaged);
        int nHandle = plat::open(kPackage, plat::OPEN_READ);
        EXPECT_EQ(CheckHead(nHandle, m_ulStart, ulHead), HEAD_DAMAGED);
        plat::close(nHandle);
    }
}

}  // namespace
