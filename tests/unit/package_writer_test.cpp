// Package writer: the byte layout of the head, the refusals that leave an
// existing package alone, and the detection of failed reads and writes.
#include <cstring>
#include <functional>

#include "pack/package_writer.h"
#include "platform/platform.h"
#include "support/marker.h"
#include "test_support.h"

namespace {

using unit::BuildPackage;
using unit::CommandRecord;
using unit::FakeTest;
using unit::FileRecord;
using unit::kMarker;
using unit::kNewPackage;
using unit::kPackage;
using unit::kStub;
using unit::PackageBytes;
using unit::Pattern;
using unit::StubBytes;

// Content for the final package name. The writer works on kNewPackage, so this text must still be
// there after success as well as after failure.
const char kOldPackage[] = "an older package";

// Holds the tables that go into the writer. Create passes them to CreateHeaderFile and Expected
// builds the reference bytes from the same vectors, so a test fills them once and compares both
// results.
class PackageWriterTest : public FakeTest {
protected:
    std::vector<FILEHEADER> m_files;
    std::vector<MYEXEDATA> m_cmds;
    // Starts with a value that is not zero, so a writer that continued from the caller's value, or
    // never stored a result, would give a wrong CRC.
    uint32_t m_ulHeadCrc = 0x5A5A5A5Au;

    int Create()
    {
        // A null file table is refused with HEADER_NO_TABLE, and data() of an empty vector may be
        // null. An empty table therefore passes m_dummy with count 0. Null is accepted for the
        // commands when their count is 0.
        return CreateHeaderFile(m_files.empty() ? &m_dummy : m_files.data(), static_cast<uint16_t>(m_files.size()),
                                m_cmds.empty() ? nullptr : m_cmds.data(), static_cast<uint16_t>(m_cmds.size()),
                                &m_ulHeadCrc);
    }

    // The empty last argument stands for the payload: at this stage the package ends with its
    // head.
    std::string Expected(const std::string& sStub) const { return PackageBytes(sStub, m_files, m_cmds, ""); }

private:
    FILEHEADER m_dummy = FileRecord("", 0);  // a valid block for an empty file table
};

TEST_F(PackageWriterTest, HeadOfFiveFilesAndOneCommand)
{
    const std::string sStub = StubBytes(37);
    fake::PutFile(kStub, sStub);
    for (int i = 0; i < 5; ++i)
        m_files.push_back(FileRecord("FILE" + std::to_string(i) + ".DAT", 1000u * i + 1));
    // 65536 needs the third byte of the size field, so a size cut to 16 bits or written in the
    // wrong byte order would show.
    m_files[4].ulSize = 65536;
    m_cmds.push_back(CommandRecord("Disk 1", "FILE0.DAT", "setup"));

    EXPECT_EQ(Create(), HEADER_DONE);
    ASSERT_TRUE(fake::HasFile(kNewPackage));
    const std::string s = fake::FileBytes(kNewPackage);
    // This comparison relies on the helper. The checks after it pin single fields to literal
    // bytes, so an error shared by the helper and the writer would still be found.
    EXPECT_EQ(s, Expected(sStub));
    // The head is 21 bytes of marker, 2 of file count, 5 * 19 of file records, 2 of command count
    // and 576 of command, 696 in all. An ASSERT, because the offsets below make sense only in a
    // file of this size.
    ASSERT_EQ(s.size(), 37u + 696u);
    EXPECT_EQ(s.substr(0, 37), sStub);
    EXPECT_EQ(s.substr(37, 21), kMarker);
    EXPECT_EQ(s.substr(58, 2), std::string("\x05\x00", 2)) << "file count is not little-endian";
    // Within a record of 19 bytes the name takes 13, the type 2 and the size 4. The first record
    // starts at 37 + 21 + 2 = 60, so its type is at 73.
    EXPECT_EQ(s.substr(60 + 13, 2), std::string("\x02\x00", 2)) << "ft_Normal is not 02 00";
    // The fifth record starts at 60 + 4 * 19 = 136, and its size lies 15 bytes further on.
    EXPECT_EQ(s.substr(60 + 4 * 19 + 15, 4), std::string("\x00\x00\x01\x00", 4)) << "65536 is not 00 00 01 00";
    // The command count follows the last file record: 21 + 2 + 5 * 19 = 118 bytes after the stub.
    EXPECT_EQ(s.substr(37 + 118, 2), std::string("\x01\x00", 2)) << "command count misplaced";
    // The CRC covers the file from its first byte, stub included, and not just the tables.
    EXPECT_EQ(m_ulHeadCrc, unit::Crc32(s)) << "the head's CRC is not that of the bytes written";
    EXPECT_EQ(fake::Stdout(), "");
    EXPECT_EQ(fake::Stderr(), "");
}

TEST_F(PackageWriterTest, NoFilesAndNoCommandsGiveStubMarkerAndFourZeros)
{
    fake::PutFile(kStub, "MZ");
    EXPECT_EQ(Create(), HEADER_DONE);
    // The smallest head: the marker and two counts of two bytes each, both zero. This is where the
    // 25 fixed bytes in the size sums of the other tests come from.
    EXPECT_EQ(fake::FileBytes(kNewPackage), "MZ" + kMarker + std::string(4, '\0'));
}

TEST_F(PackageWriterTest, LeavesAnEarlierPackageAlone)
{
    fake::PutFile(kStub, "MZ");
    // 5000 bytes are far more than the new head, so opening the old package with truncation or
    // writing over its start would both be visible.
    fake::PutFile(kPackage, std::string(5000, 'o'));
    m_files.push_back(FileRecord("A.DAT", 3));
    EXPECT_EQ(Create(), HEADER_DONE);
    EXPECT_EQ(fake::FileBytes(kNewPackage), Expected("MZ"));
    EXPECT_EQ(fake::FileBytes(kPackage), std::string(5000, 'o'));
}

// A file under the new package's name may be a user's: it is never written
// over, truncated or removed.
TEST_F(PackageWriterTest, TakenNameOfTheNewPackageIsLeftAlone)
{
    fake::PutFile(kStub, "MZ");
    fake::PutFile(kNewPackage, "a user's file");
    EXPECT_EQ(Create(), HEADER_NO_PACKAGE);
    EXPECT_EQ(fake::FileBytes(kNewPackage), "a user's file");
    EXPECT_EQ(fake::Stderr(), "cannot create \"KORMIDEX.$$$\" anew; no package was written\n");
    // The bytes alone would not reveal a file that was opened for writing and then left unchanged,
    // so the open itself is ruled out too.
    EXPECT_FALSE(unit::OpenedForWriting(kNewPackage));
}

TEST_F(PackageWriterTest, NullFileTableOpensNothing)
{
    // The stub is there, so the missing table is the only reason to refuse. It has to be noticed
    // before the first open, hence the empty list of paths at the end.
    fake::PutFile(kStub, "MZ");
    uint32_t ulCrc = 0;
    EXPECT_EQ(CreateHeaderFile(nullptr, 0, nullptr, 0, &ulCrc), HEADER_NO_TABLE);
    EXPECT_FALSE(fake::HasFile(kNewPackage));
    EXPECT_TRUE(fake::OpenedPaths().empty());
}

TEST_F(PackageWriterTest, MissingStubCreatesNothing)
{
    const struct {
        const char* szName;
        bool bOldPackage;
    } cases[] = {
        {"no_package_before", false},
        {"existing_package_stays", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        // No stub is put back after the reset; that is the fault under test. The empty tables are
        // no obstacle, as Create replaces the null table.
        fake::Reset();
        if (c.bOldPackage)
            fake::PutFile(kPackage, kOldPackage);
        EXPECT_EQ(Create(), HEADER_NO_STUB);
        EXPECT_FALSE(fake::HasFile(kNewPackage));
        EXPECT_EQ(fake::HasFile(kPackage), c.bOldPackage);
        if (c.bOldPackage) {
            EXPECT_EQ(fake::FileBytes(kPackage), kOldPackage);
        }
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
    }
}

// An nFiles of -1 selects the row for a stub over 2 GiB, whose length is only pretended; otherwise
// it is the number of file records, which moves the payload start by 19 bytes each.
struct StubCase {
    const char* szName;
    std::string sStub;
    int nFiles;
    int rc;
};

std::string WithMarkerAt(size_t nSize, size_t nAt)
{
    std::string s = StubBytes(nSize);
    // Replaces as many bytes as it inserts, so the stub keeps its size as long as nAt + 21 does
    // not pass nSize. With size 100 the last possible place is 79, which the row for the stub's
    // end uses.
    s.replace(nAt, kMarker.size(), kMarker);
    return s;
}

TEST_F(PackageWriterTest, StubAndPayloadStartLimits)
{
    // Both marker pieces are present but separated by a NUL, as in the program's own file. The
    // search must look for the whole marker and accept this stub.
    const std::string sPieces = "MZ" + support::MarkerHead() + '\0' + support::MarkerTail() + '\0' + "code";
    // Two limits meet here. A stub must fit into 32768 bytes, otherwise it is a bad stub; the
    // payload must also start no later than 32768, otherwise the head is too large. With three
    // files the longest stub is 32768 - 25 - 57 = 32686 bytes. A stub of exactly 32768 passes the
    // first limit and fails the second.
    const StubCase cases[] = {
        {"one_byte_stub_accepted", "M", 0, HEADER_DONE},
        {"stub_holding_the_pieces_apart_accepted", sPieces, 1, HEADER_DONE},
        {"payload_start_at_limit_accepted", StubBytes(32768 - 25 - 3 * 19), 3, HEADER_DONE},
        {"payload_start_at_limit_without_files", StubBytes(32768 - 25), 0, HEADER_DONE},
        {"empty_stub_refused", "", 0, HEADER_BAD_STUB},
        {"stub_longer_than_buffer_refused", StubBytes(32769), 0, HEADER_BAD_STUB},
        {"much_longer_stub_refused", StubBytes(70000), 0, HEADER_BAD_STUB},
        {"stub_over_2_gib_refused", "", -1, HEADER_BAD_STUB},
        {"marker_at_stub_start_refused", WithMarkerAt(100, 0), 0, HEADER_BAD_STUB},
        {"marker_inside_stub_refused", WithMarkerAt(100, 40), 0, HEADER_BAD_STUB},
        {"marker_at_stub_end_refused", WithMarkerAt(100, 79), 0, HEADER_BAD_STUB},
        {"payload_start_one_past_limit_refused", StubBytes(32768 - 25 - 3 * 19 + 1), 3, HEADER_TOO_LARGE},
        {"full_buffer_stub_leaves_no_room", StubBytes(32768), 0, HEADER_TOO_LARGE},
    };
    for (const StubCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile(kStub, c.nFiles < 0 ? "MZ" : c.sStub);
        if (c.nFiles < 0)
            fake::SetApparentLength(kStub, 0x80000000ull);  // read as too long, not as unreadable
        fake::PutFile(kPackage, kOldPackage);
        // The vector belongs to the fixture and fake::Reset() does not touch it, so the records of
        // the previous row must be removed by hand.
        m_files.clear();
        for (int i = 0; i < c.nFiles; ++i)
            m_files.push_back(FileRecord("F" + std::to_string(i), 10));
        EXPECT_EQ(Create(), c.rc);
        EXPECT_EQ(fake::FileBytes(kPackage), kOldPackage) << "the earlier package was touched";
        if (c.rc == HEADER_DONE) {
            EXPECT_EQ(fake::FileBytes(kNewPackage), Expected(c.sStub));
            EXPECT_EQ(m_ulHeadCrc, unit::Crc32(Expected(c.sStub)));
            EXPECT_EQ(fake::Stderr(), "");
        } else {
            EXPECT_FALSE(fake::HasFile(kNewPackage));
            EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        }
        FinishRow();
    }
}

// Shared by the CombineFile and AppendTrailer tables. fnFault runs once the files are in place and
// may set a fault or replace the source file.
struct FaultCase {
    const char* szName;
    std::function<void()> fnFault;
    int rc;
};

TEST_F(PackageWriterTest, FailedReadsAndWritesAreDetected)
{
    const std::string sStub = StubBytes(300);
    // 300 + 25 + 2 * 19 + 576 bytes in all.
    const uint64_t ulTotal = 939;
    // The space limits stop the output at chosen places behind the 300-byte stub: 314 lies inside
    // the marker, and 322 leaves room for one of the two bytes of the file count. 938 misses the
    // last byte and 939 is just enough. In the close row the stub's close comes first, so the
    // package's is number 2.
    const struct {
        const char* szName;
        std::function<void()> fnFault;
        int rc;
        bool bCreated;  // the package was created before the failure, so it must be removed
    } cases[] = {
        {"disk_full_before_stub", [] { fake::SetDiskSpace(0); }, HEADER_IO_ERROR, true},
        {"disk_full_inside_stub", [] { fake::SetDiskSpace(299); }, HEADER_IO_ERROR, true},
        {"disk_full_inside_marker", [] { fake::SetDiskSpace(300 + 14); }, HEADER_IO_ERROR, true},
        {"disk_full_inside_file_count", [] { fake::SetDiskSpace(300 + 22); }, HEADER_IO_ERROR, true},
        {"disk_full_in_last_byte", [] { fake::SetDiskSpace(ulTotal - 1); }, HEADER_IO_ERROR, true},
        {"disk_exactly_large_enough", [] { fake::SetDiskSpace(ulTotal); }, HEADER_DONE, true},
        {"first_write_fails", [] { fake::FailCall(fake::OP_WRITE, 1); }, HEADER_IO_ERROR, true},
        {"every_write_fails", [] { fake::FailCall(fake::OP_WRITE, 1, true); }, HEADER_IO_ERROR, true},
        {"package_close_fails", [] { fake::FailCall(fake::OP_CLOSE, 2); }, HEADER_IO_ERROR, true},
        {"stub_read_fails", [] { fake::FailCall(fake::OP_READ, 1, true); }, HEADER_IO_ERROR, false},
        {"stub_read_delivers_nothing", [] { fake::CapReads(kStub, 0); }, HEADER_IO_ERROR, false},
        {"stub_read_falls_short", [] { fake::CapReads(kStub, 100); }, HEADER_IO_ERROR, false},
        {"package_cannot_be_created", [] { fake::FailOpen(kNewPackage); }, HEADER_NO_PACKAGE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile(kStub, sStub);
        m_files = {FileRecord("A.DAT", 3), FileRecord("B.DAT", 4)};
        m_cmds = {CommandRecord("D", "", "x")};
        c.fnFault();
        EXPECT_EQ(Create(), c.rc);
        if (c.rc == HEADER_DONE) {
            EXPECT_EQ(fake::FileBytes(kNewPackage), Expected(sStub));
            EXPECT_EQ(fake::Stderr(), "");
        } else {
            EXPECT_FALSE(fake::HasFile(kNewPackage)) << "a broken package was left behind";
            EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        }
        // A missing file could mean that it was never created or that it was removed. This tells
        // the two apart: errors in the stub must be found before the package is opened for
        // writing.
        EXPECT_EQ(unit::OpenedForWriting(kNewPackage), c.bCreated);
        EXPECT_FALSE(unit::OpenedForWriting(kPackage)) << "the package was written under its own name";
        EXPECT_EQ(fake::Stdout(), "");
        FinishRow();
    }
}

TEST_F(PackageWriterTest, ShortStubReadsNeverGiveAWrongStub)
{
    // Three reads of 1000 bytes would deliver this stub completely, so the test fails if the
    // writer starts to collect short reads. CombineFile does exactly that for listed files and
    // must not be confused with it.
    const std::string sStub = StubBytes(3000);
    fake::PutFile(kStub, sStub);
    fake::CapReads(kStub, 1000);
    // The stub is read in one call: a short read is a failed read.
    EXPECT_EQ(Create(), HEADER_IO_ERROR);
    EXPECT_FALSE(fake::HasFile(kNewPackage));
}

TEST_F(PackageWriterTest, IncompletePackageThatCannotBeRemovedIsNamed)
{
    fake::PutFile(kStub, "MZ");
    // Room for the two bytes of the stub and eight of the marker, so the package exists but is
    // incomplete when the write fails.
    fake::SetDiskSpace(10);
    fake::FailCall(fake::OP_REMOVE, 1, true);
    EXPECT_EQ(Create(), HEADER_IO_ERROR);
    EXPECT_TRUE(fake::HasFile(kNewPackage));
    EXPECT_EQ(fake::Stderr(), "cannot write \"KORMIDEX.$$$\"; the incomplete package \"KORMIDEX.$$$\" could not"
                              " be removed\n");
}

// ---- CombineFile ----

class CombineFileTest : public FakeTest {
protected:
    // Stands for a finished head. CombineFile and AppendTrailer only add to the end and do not
    // look at what comes before, so any short text will do.
    const std::string m_sHead = "HEAD";

    void SetUp() override
    {
        FakeTest::SetUp();
        fake::PutFile(kNewPackage, m_sHead);
    }

    // Cuts off the head that SetUp wrote, so the tests compare only what was added behind it.
    std::string Appended() const { return fake::FileBytes(kNewPackage).substr(m_sHead.size()); }

    // Leaves out writes of length zero, so the result shows the chunks that carried data. Failed
    // writes have a result other than zero and would stay in the list.
    static std::vector<long> NonEmptyWrites()
    {
        std::vector<long> v;
        for (long l : fake::WriteResults(kNewPackage))
            if (l != 0)
                v.push_back(l);
        return v;
    }
};

TEST_F(CombineFileTest, AppendsInChunksOfTheBufferSize)
{
    // The sizes lie around the buffer of 32768 bytes. An exact multiple must not cause another
    // chunk with data, and 32769 must give a last chunk of one byte.
    const struct {
        const char* szName;
        size_t nSize;
        std::vector<long> chunks;
    } cases[] = {
        {"empty_file_appends_nothing", 0, {}},
        {"one_byte", 1, {1}},
        {"one_full_chunk", 32768, {32768}},
        {"one_byte_past_a_chunk", 32769, {32768, 1}},
        {"two_full_chunks_and_a_part", 2 * 32768 + 5, {32768, 32768, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile(kNewPackage, m_sHead);
        const std::string sData = Pattern(c.nSize, 3);
        fake::PutFile("DATA.BIN", sData);
        // The result must replace this value, even for the empty file, where no byte is read and
        // the CRC has to become 0.
        uint32_t ulCrc = 0x5A5A5A5Au;
        EXPECT_EQ(CombineFile("DATA.BIN", static_cast<uint32_t>(c.nSize), &ulCrc), COMBINE_DONE);
        EXPECT_TRUE(Appended() == sData) << "appended bytes differ";
        EXPECT_EQ(ulCrc, unit::Crc32(sData));
        EXPECT_EQ(NonEmptyWrites(), c.chunks);
        EXPECT_EQ(fake::Stderr(), "");
        FinishRow();
    }
}

// The record was filled when the file did not open (size 0); it opens now,
// with bytes that the record cannot describe.
TEST_F(CombineFileTest, FileThatOpensOnlyNowIsNotCarriedEmpty)
{
    // Ten bytes against a record of size 0. Appending them would shift the payload of later files,
    // and appending none would lose the file silently, so the package is given up.
    fake::PutFile("A.DAT", "0123456789");
    uint32_t ulCrc = 0;
    EXPECT_EQ(CombineFile("A.DAT", 0, &ulCrc), COMBINE_IO_ERROR);
    EXPECT_FALSE(fake::HasFile(kNewPackage)) << "the incomplete package was not removed";
    EXPECT_EQ(fake::Stderr(),
              "listed file \"A.DAT\" changed while it was packed; the incomplete package was removed\n");
}

TEST_F(CombineFileTest, ShortReadsThatGoOnAreNotAFailure)
{
    const std::string sData = Pattern(5000, 4);
    fake::PutFile("A.DAT", sData);
    // 5000 bytes arrive in five reads of 1000. Each part must be added to the running CRC and
    // written with the length really read, not the length asked for.
    fake::CapReads("A.DAT", 1000);
    uint32_t ulCrc = 0;
    EXPECT_EQ(CombineFile("A.DAT", 5000, &ulCrc), COMBINE_DONE);
    EXPECT_TRUE(Appended() == sData);
    EXPECT_EQ(ulCrc, unit::Crc32(sData)) << "short reads were summed wrongly";
}

TEST_F(CombineFileTest, MissingSourceAppendsNothing)
{
    uint32_t ulCrc = 0x5A5A5A5Au;
    // The size in the record decides what a missing file means. With 0 it was already missing when
    // the record was made, and the package stays usable; with a size above 0 the same fault is
    // COMBINE_IO_ERROR, as the row file_no_longer_opens shows.
    EXPECT_EQ(CombineFile("NONE.DAT", 0, &ulCrc), COMBINE_NO_SOURCE);
    EXPECT_EQ(ulCrc, 0u) << "an empty record's CRC is that of no bytes";
    EXPECT_EQ(fake::FileBytes(kNewPackage), m_sHead);
    EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
    EXPECT_NE(fake::Stderr().find("NONE.DAT"), std::string::npos) << fake::Stderr();
}

TEST_F(CombineFileTest, PackageThatDoesNotOpenIsRemoved)
{
    fake::PutFile("A.DAT", "abc");
    // The fault affects the first open of this path alone, so the file is still there and
    // CombineFile has to remove it itself.
    fake::OnOpen(kNewPackage, [](int nOpen) { return nOpen != 1; });  // the append only
    uint32_t ulCrc = 0;
    EXPECT_EQ(CombineFile("A.DAT", 3, &ulCrc), COMBINE_NO_PACKAGE);
    EXPECT_FALSE(fake::HasFile(kNewPackage)) << "a package without its payload was left";
    EXPECT_EQ(fake::Stderr(), "cannot open the package again to append \"A.DAT\"; the incomplete package was removed\n");
}

TEST_F(CombineFileTest, MissingPackageIsNotCreated)
{
    // Takes away the package that SetUp put there. The append must not create a new file, which
    // would hold a payload without any head.
    fake::Reset();
    fake::PutFile("A.DAT", "abc");
    uint32_t ulCrc = 0;
    EXPECT_EQ(CombineFile("A.DAT", 3, &ulCrc), COMBINE_NO_PACKAGE);
    EXPECT_FALSE(fake::HasFile(kNewPackage));
    EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
}

TEST_F(CombineFileTest, FailuresEndTheCopyAndWriteOnlyBytesRead)
{
    const std::string sData = Pattern(40000, 5);
    // The record says 40000 bytes, so a source of 30000 or 40001 no longer fits it. The read rules
    // let the first 32768 bytes through and break at the second chunk, when part of the payload is
    // already in the package.
    const FaultCase cases[] = {
        {"file_shorter_than_its_record", [] { fake::PutFile("A.DAT", Pattern(30000, 5)); }, COMBINE_IO_ERROR},
        {"file_longer_than_its_record", [] { fake::PutFile("A.DAT", Pattern(40001, 5)); }, COMBINE_IO_ERROR},
        {"length_unreadable", [] { fake::FailCall(fake::OP_FILELENGTH, 1); }, COMBINE_IO_ERROR},
        {"read_delivers_nothing", [] { fake::CapReads("A.DAT", 0); }, COMBINE_IO_ERROR},
        {"first_read_fails", [] { fake::FailCall(fake::OP_READ, 1); }, COMBINE_IO_ERROR},
        {"second_chunk_fails",
         [] { fake::SetReadRule("A.DAT", [](uint32_t ulPos, uint16_t) { return ulPos >= 32768 ? -1 : 32768; }); },
         COMBINE_IO_ERROR},
        {"second_chunk_delivers_nothing",
         [] { fake::SetReadRule("A.DAT", [](uint32_t ulPos, uint16_t) { return ulPos >= 32768 ? 0 : 32768; }); },
         COMBINE_IO_ERROR},
        {"disk_full", [] { fake::SetDiskSpace(100); }, COMBINE_IO_ERROR},
        {"write_fails", [] { fake::FailCall(fake::OP_WRITE, 2); }, COMBINE_IO_ERROR},
        {"package_close_fails", [] { fake::FailCall(fake::OP_CLOSE, 2); }, COMBINE_IO_ERROR},
        {"file_no_longer_opens", [] { fake::FailOpen("A.DAT"); }, COMBINE_IO_ERROR},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile(kNewPackage, m_sHead);
        fake::PutFile("A.DAT", sData);
        // Must come after the files are put: the first two rows replace A.DAT, and the standard
        // content would otherwise undo that.
        c.fnFault();
        uint32_t ulCrc = 0;
        EXPECT_EQ(CombineFile("A.DAT", 40000, &ulCrc), c.rc);
        // Adds up the positive results only, since a failed call returns a negative value that
        // would lower the sum.
        long lRead = 0;
        long lWritten = 0;
        for (long l : fake::ReadResults("A.DAT"))
            lRead += l > 0 ? l : 0;
        for (long l : fake::WriteResults(kNewPackage))
            lWritten += l > 0 ? l : 0;
        // Whatever the fault, no more may be written than was read. More would mean that old
        // buffer contents had been appended after a short or failed read.
        EXPECT_LE(lWritten, lRead) << "bytes that were not read were written";
        EXPECT_FALSE(fake::HasFile(kNewPackage)) << "the incomplete package was not removed";
        EXPECT_NE(fake::Stderr().find("the incomplete package was removed"), std::string::npos)
            << fake::Stderr();
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        FinishRow();
    }
}

// ---- AppendTrailer ----

TEST_F(CombineFileTest, TrailerFollowsThePayload)
{
    const struct {
        const char* szName;
        std::vector<uint32_t> crcs;
    } cases[] = {
        {"no_files", {}},
        {"two_files", {0xCBF43926u, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        // HEADpayload is 11 bytes long, and this length before the trailer is the 11 expected in
        // the trailer below.
        fake::PutFile(kNewPackage, m_sHead + "payload");
        uint16_t n = static_cast<uint16_t>(c.crcs.size());
        // Without files the vector is empty and data() may be null, so the count of 0 must keep
        // the pointer from being used.
        EXPECT_EQ(AppendTrailer(c.crcs.data(), n, 0x01020304u), COMBINE_DONE);
        std::string sExpected = "KXCK";
        for (uint32_t ul : c.crcs)
            sExpected += unit::Le32(ul);
        sExpected += unit::Le32(0x01020304u) + "KXCK" + unit::Le16(n) + unit::Le32(11);
        // The last field is the CRC of the trailer itself up to this point, 26 bytes with two
        // files, so it must be computed before it is appended. The whole is 22 bytes without files
        // and 30 with two.
        sExpected += unit::Le32(unit::Crc32(sExpected));
        EXPECT_EQ(Appended(), "payload" + sExpected);
        EXPECT_EQ(fake::Stderr(), "");
    }
}

TEST_F(CombineFileTest, TrailerThatCannotBeWrittenRemovesThePackage)
{
    // Here a package that does not open is COMBINE_IO_ERROR, unlike in CombineFile, which has
    // COMBINE_NO_PACKAGE for it. Room for 10 of the 30 bytes breaks the trailer off inside. The
    // length must be readable because it is one of the trailer's fields.
    const FaultCase cases[] = {
        {"package_does_not_open", [] { fake::FailOpen(kNewPackage); }, COMBINE_IO_ERROR},
        {"disk_full", [] { fake::SetDiskSpace(10); }, COMBINE_IO_ERROR},
        {"write_fails", [] { fake::FailCall(fake::OP_WRITE, 1); }, COMBINE_IO_ERROR},
        {"length_unknown", [] { fake::FailCall(fake::OP_FILELENGTH, 1); }, COMBINE_IO_ERROR},
        {"close_fails", [] { fake::FailCall(fake::OP_CLOSE, 1); }, COMBINE_IO_ERROR},
    };
    const uint32_t aul[2] = {1, 2};
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile(kNewPackage, m_sHead);
        c.fnFault();
        EXPECT_EQ(AppendTrailer(aul, 2, 3), c.rc);
        EXPECT_FALSE(fake::HasFile(kNewPackage)) << "a package without its trailer was left";
        EXPECT_EQ(fake::Stderr(), "cannot write \"KORMIDEX.$$$\"; the incomplete package was removed\n");
        // Each way out must close the package, including those where the write or the length query
        // failed after the open.
        EXPECT_EQ(fake::OpenHandles(), 0);
    }
}

}  // namespace
