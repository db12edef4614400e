// Package locator: the byte search with its quirks, the counting and the
// filling call, and the packages it must not take.
#include <cstring>

#include "test_support.h"
#include "unpack/locator.h"

namespace {

using unit::BuildPackage;
using unit::CommandRecord;
using unit::FakeTest;
using unit::FileRecord;
using unit::kMarker;
using unit::kPackage;
using unit::Le16;
using unit::PackageBytes;
using unit::Pattern;
using unit::RecordBytes;
using unit::StubBytes;

// ---- MemorySearcher ----

struct SearchCase {
    const char* szName;
    std::string sBuf;
    const char* szPattern;
    int nSize;  // -1: the whole buffer
    // 0 stands both for no match and for a match at offset 0.
    uint16_t unExpected;
};

// A match counts only at an offset below size minus pattern length. For "AB" in "xxAB" the limit
// is 4 - 2 = 2, so the match at 2 is missed; in "xxABy" it is 3 and the same match is found. The
// search ends at its first match even at offset 0, so "ABxABx" gives 0 and not 3.
const SearchCase kSearchCases[] = {
    {"match_at_offset_one", "xABx", "AB", -1, 1},
    {"match_in_the_middle", "xxxxABCxx", "ABC", -1, 4},
    {"match_at_offset_zero_gives_zero", "ABxx", "AB", -1, 0},
    {"first_match_at_zero_hides_a_later_one", "ABxABx", "AB", -1, 0},
    {"match_ending_at_last_byte_not_found", "xxAB", "AB", -1, 0},
    {"match_ending_one_before_last_byte_found", "xxABy", "AB", -1, 2},
    {"buffer_as_long_as_pattern_gives_zero", "AB", "AB", -1, 0},
    {"buffer_shorter_than_pattern_gives_zero", "A", "AB", -1, 0},
    {"empty_buffer_gives_zero", "", "AB", -1, 0},
    {"bytes_past_size_not_searched", "xxxABxx", "AB", 4, 0},
    {"partial_match_then_full_match", "xAABx", "AB", -1, 2},
    {"letters_compared_exactly", "xabx", "AB", -1, 0},
    {"high_bytes_compared_exactly", "x\xff\xfe" "x", "\xff\xfe", -1, 1},
};

TEST(MemorySearcher, QuirksOfTheByteSearch)
{
    for (const SearchCase& c : kSearchCases) {
        SCOPED_TRACE(c.szName);
        // A block of exactly the searched size, so a read past it shows under the sanitizer.
        size_t nSize = c.nSize < 0 ? c.sBuf.size() : static_cast<size_t>(c.nSize);
        std::vector<unsigned char> buf(c.sBuf.begin(), c.sBuf.begin() + static_cast<long>(nSize));
        // data() of an empty vector may be null, so the empty row passes the one-byte block with
        // size 0 instead.
        unsigned char* p = buf.empty() ? nullptr : buf.data();
        std::vector<unsigned char> one(1);
        EXPECT_EQ(MemorySearcher(p != nullptr ? p : one.data(), c.szPattern, static_cast<uint16_t>(nSize)),
                  c.unExpected);
    }
}

TEST(MemorySearcher, FindsTheMarkerInAFullChunk)
{
    // The 21-byte marker covers offsets 32746 to 32766, the last place where one byte still
    // follows it. The size 32768 fits uint16_t but not a signed 16-bit value.
    std::vector<unsigned char> buf(32768, 'x');
    std::memcpy(&buf[32768 - 22], kMarker.data(), kMarker.size());
    EXPECT_EQ(MemorySearcher(buf.data(), kMarker.c_str(), 32768), 32768 - 22);
}

// ---- GetFilesInfoAndStartPos ----

class LocatorTest : public FakeTest {
protected:
    // No package in these tests yields 77, so a value stored by mistake shows up. The counts also
    // serve as the array capacities passed in.
    uint16_t m_nCount = 77;
    uint16_t m_nCmdCount = 77;
    uint32_t m_ulStart = 77;

    // With both arrays null this is the counting call; otherwise m_nCount and m_nCmdCount state
    // the room in the arrays. The three values are copied back whatever the status is, so a test
    // can see whether a failed call changed them.
    int Locate(PFILEHEADER pfh = nullptr, PMYEXEDATA pmed = nullptr)
    {
        PACKAGETABLES t = {pfh, m_nCount, pmed, m_nCmdCount, m_ulStart};
        int rc = GetFilesInfoAndStartPos(kPackage, &t);
        m_nCount = t.nCount;
        m_nCmdCount = t.nCmdCount;
        m_ulStart = t.ulPayloadStart;
        return rc;
    }

    // Needs all three members to be 77 before the call, so loops set them again for each row.
    void ExpectUntouched() const
    {
        EXPECT_EQ(m_nCount, 77);
        EXPECT_EQ(m_nCmdCount, 77);
        EXPECT_EQ(m_ulStart, 77u);
    }
};

// The sizes run from 10 to 14 and add up to 60, the payload length in CountingCallThenFillingCall.
std::vector<FILEHEADER> FiveFiles()
{
    std::vector<FILEHEADER> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(FileRecord("F" + std::to_string(i) + ".DAT", 10u + i));
    return v;
}

TEST_F(LocatorTest, CountingCallThenFillingCall)
{
    const std::vector<FILEHEADER> files = FiveFiles();
    const std::vector<MYEXEDATA> cmds = {CommandRecord("Disk 1", "F0.DAT", "setup")};
    fake::PutFile(kPackage, PackageBytes(StubBytes(100), files, cmds, Pattern(60, 1)));

    EXPECT_EQ(Locate(), LOCATE_FOUND);
    EXPECT_EQ(m_nCount, 5);
    EXPECT_EQ(m_nCmdCount, 1);
    // After the stub come 25 bytes for marker and counts, 5 * 19 = 95 for the file records and 576
    // for the command record.
    EXPECT_EQ(m_ulStart, 100u + 696u);

    // The counts just stored are the capacities of the arrays.
    std::vector<FILEHEADER> pfh(m_nCount);
    std::vector<MYEXEDATA> pmed(m_nCmdCount);
    // Cleared so that the second call has to store the start itself.
    m_ulStart = 0;
    EXPECT_EQ(Locate(pfh.data(), pmed.data()), LOCATE_FOUND);
    EXPECT_EQ(m_nCount, 5);
    EXPECT_EQ(m_nCmdCount, 1);
    EXPECT_EQ(m_ulStart, 100u + 696u);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(RecordBytes(pfh[i]), RecordBytes(files[i])) << "file record " << i;
    }
    EXPECT_EQ(RecordBytes(pmed[0]), RecordBytes(cmds[0]));
    EXPECT_EQ(fake::Stderr(), "");
    EXPECT_EQ(fake::Stdout(), "");
}

TEST_F(LocatorTest, EmptyTablesCopyNothing)
{
    // The four zero bytes are both counts, so the file ends where its payload would start: 10 + 21
    // + 4 = 35. Such a package is still found.
    fake::PutFile(kPackage, StubBytes(10) + kMarker + std::string(4, '\0'));
    FILEHEADER fh = FileRecord("SENTINEL", 5);
    MYEXEDATA med = CommandRecord("S", "S", "S");
    EXPECT_EQ(Locate(&fh, &med), LOCATE_FOUND);
    EXPECT_EQ(m_nCount, 0);
    EXPECT_EQ(m_nCmdCount, 0);
    EXPECT_EQ(m_ulStart, 35u);
    EXPECT_EQ(RecordBytes(fh), RecordBytes(FileRecord("SENTINEL", 5)));
    EXPECT_EQ(RecordBytes(med), RecordBytes(CommandRecord("S", "S", "S")));
}

TEST_F(LocatorTest, PayloadStartExactlyAtTheLimit)
{
    // 32768 - 25 - 19 - 576: the command table ends with byte 32767.
    const std::string sStub = StubBytes(32148);
    const std::vector<MYEXEDATA> cmds = {CommandRecord("D", "", "run")};
    fake::PutFile(kPackage, BuildPackage(sStub, {{"A.DAT", Pattern(50000, 2)}}, cmds));
    std::vector<FILEHEADER> pfh(1);
    std::vector<MYEXEDATA> pmed(1);
    // Room for exactly one record of each kind: a count equal to the capacity is accepted.
    m_nCount = m_nCmdCount = 1;
    EXPECT_EQ(Locate(pfh.data(), pmed.data()), LOCATE_FOUND);
    EXPECT_EQ(m_ulStart, 32768u);
    EXPECT_EQ(RecordBytes(pmed[0]), RecordBytes(cmds[0]));
    EXPECT_EQ(pfh[0].ulSize, 50000u);
}

TEST_F(LocatorTest, OwnMarkerComesBeforeACarriedPackage)
{
    // The inner package carries two files and the outer one, so the count shows which marker was
    // taken. The inner marker at 108 + 2 = 110 also lies in the first chunk and loses only because
    // the outer one at 64 comes first.
    const std::string sInner = BuildPackage("MZ", {{"IN.DAT", "inner"}, {"IN2.DAT", "x"}}, {});
    fake::PutFile(kPackage, BuildPackage(StubBytes(64), {{"INNER.EXE", sInner}}, {}));
    EXPECT_EQ(Locate(), LOCATE_FOUND);
    EXPECT_EQ(m_nCount, 1);
    EXPECT_EQ(m_nCmdCount, 0);
    EXPECT_EQ(m_ulStart, 64u + 25u + 19u);
}

TEST_F(LocatorTest, TablesLargerThanTheArraysAreNotCopied)
{
    fake::PutFile(kPackage, PackageBytes(StubBytes(100), FiveFiles(), {CommandRecord("D", "", "x")}, ""));
    const struct {
        const char* szName;
        uint16_t nFileRoom;
        uint16_t nCmdRoom;
    } cases[] = {
        {"file_table_too_large", 4, 1},
        {"command_table_too_large", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        // One record more than the stated room, so a copy that runs one record over lands on a
        // sentinel. It also keeps data() non-null when the command room is 0, so the call stays a
        // filling call.
        std::vector<FILEHEADER> pfh(c.nFileRoom + 1u, FileRecord("SENTINEL", 1));
        std::vector<MYEXEDATA> pmed(c.nCmdRoom + 1u, CommandRecord("S", "S", "S"));
        m_nCount = c.nFileRoom;
        m_nCmdCount = c.nCmdRoom;
        m_ulStart = 77;
        EXPECT_EQ(Locate(pfh.data(), pmed.data()), LOCATE_TOO_MANY);
        EXPECT_EQ(m_nCount, c.nFileRoom);
        EXPECT_EQ(m_nCmdCount, c.nCmdRoom);
        EXPECT_EQ(m_ulStart, 77u);
        EXPECT_EQ(RecordBytes(pfh[c.nFileRoom]), RecordBytes(FileRecord("SENTINEL", 1)));
        EXPECT_EQ(RecordBytes(pmed[c.nCmdRoom]), RecordBytes(CommandRecord("S", "S", "S")));
    }
}

TEST_F(LocatorTest, MissingPackage)
{
    EXPECT_EQ(Locate(), LOCATE_NO_FILE);
    ExpectUntouched();
}

struct RefusedCase {
    const char* szName;
    std::string sFile;
    int rc;
};

// The whole file is 40 + 25 + 95 + 576 = 736 bytes and has no payload; a smaller nSize cuts into
// it.
std::string TruncatedAt(size_t nSize)
{
    std::string s = PackageBytes(StubBytes(40), FiveFiles(), {CommandRecord("D", "", "x")}, "");
    return s.substr(0, nSize);
}

TEST_F(LocatorTest, FilesThatHoldNoUsableHead)
{
    // The marker covers bytes 32747 to 32767. Its start equals 32768 - 21, the first offset the
    // search no longer accepts.
    const std::string sChunkEnd = StubBytes(32768 - 21) + kMarker + std::string(4, '\0');
    // The marker has 10 bytes in the first chunk and 11 behind it, so neither part alone holds a
    // match.
    std::string sStraddle = StubBytes(32768 - 10) + kMarker + std::string(4, '\0');
    // A marker the search cannot see gives LOCATE_NO_MARKER; once it is seen, anything missing
    // behind it gives LOCATE_TRUNCATED. The last row has a stub one byte longer than in
    // PayloadStartExactlyAtTheLimit, so the command table ends with byte 32768, outside the first
    // chunk. That counts as truncated although the file goes on.
    const RefusedCase cases[] = {
        {"empty_file", "", LOCATE_NO_MARKER},
        {"no_marker", StubBytes(100), LOCATE_NO_MARKER},
        {"no_marker_in_several_chunks", StubBytes(3 * 32768 + 5), LOCATE_NO_MARKER},
        {"marker_at_the_first_byte", kMarker + std::string(4, '\0'), LOCATE_NO_MARKER},
        {"marker_ending_at_last_byte_of_file", StubBytes(30) + kMarker, LOCATE_NO_MARKER},
        {"marker_ending_at_last_byte_of_chunk", sChunkEnd, LOCATE_NO_MARKER},
        {"marker_straddling_two_chunks", sStraddle, LOCATE_NO_MARKER},
        {"file_count_cut_short", StubBytes(30) + kMarker + std::string(1, '\0'), LOCATE_TRUNCATED},
        {"command_count_missing", StubBytes(30) + kMarker + Le16(0), LOCATE_TRUNCATED},
        {"file_table_cut_short", TruncatedAt(40 + 23 + 3 * 19), LOCATE_TRUNCATED},
        {"command_table_cut_short", TruncatedAt(40 + 25 + 5 * 19 + 300), LOCATE_TRUNCATED},
        {"command_table_one_byte_short", TruncatedAt(40 + 25 + 5 * 19 + 575), LOCATE_TRUNCATED},
        {"tables_past_the_first_chunk",
         PackageBytes(StubBytes(32768 - 25 - 19 - 576 + 1), {FileRecord("A", 1)}, {CommandRecord("", "", "")},
                      Pattern(40000, 1)),
         LOCATE_TRUNCATED},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        m_nCount = m_nCmdCount = 77;
        m_ulStart = 77;
        fake::PutFile(kPackage, c.sFile);
        std::vector<FILEHEADER> pfh(77, FileRecord("SENTINEL", 1));
        std::vector<MYEXEDATA> pmed(77, CommandRecord("S", "S", "S"));
        EXPECT_EQ(Locate(pfh.data(), pmed.data()), c.rc);
        ExpectUntouched();
        // No single read may deliver more than one chunk.
        for (const long l : fake::ReadResults(kPackage)) {
            EXPECT_LE(l, 32768);
        }
        FinishRow();
    }
}

TEST_F(LocatorTest, SearchStopsAfterTheFirst32789Bytes)
{
    // The 5000 bytes at the end keep the file longer than the limit, so the search and not the end
    // of the file decides how much is read.
    auto MarkerAt = [](size_t nAt) {
        return StubBytes(nAt) + kMarker + Le16(0) + Le16(0) + StubBytes(5000);
    };
    // Bytes 0 to 32788 are read: one chunk plus the length of a marker. A marker at 32769 ends at
    // byte 32789, one past them, and a marker at 32789 starts just behind them.
    const RefusedCase cases[] = {
        {"one_mebibyte_without_marker", StubBytes(1 << 20), LOCATE_NO_MARKER},
        {"marker_starting_right_behind_the_limit", MarkerAt(32768 + 21), LOCATE_NO_MARKER},
        {"marker_far_behind_the_limit", MarkerAt(200000), LOCATE_NO_MARKER},
        {"marker_in_the_bytes_past_the_first_chunk", MarkerAt(32768 + 1), LOCATE_NO_MARKER},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile(kPackage, c.sFile);
        EXPECT_EQ(Locate(nullptr, nullptr), c.rc);
        long lTotal = 0;
        for (const long l : fake::ReadResults(kPackage))
            lTotal += l;
        EXPECT_EQ(lTotal, 32768 + 21) << "the search read past its limit";
        EXPECT_EQ(fake::OpenHandles(), 0);
    }
}

TEST_F(LocatorTest, ReadFailures)
{
    const std::string sPackage = BuildPackage(StubBytes(100), {{"A.DAT", "abc"}}, {});
    // A read that delivers nothing from a file with content is a read error, unlike the empty file
    // in FilesThatHoldNoUsableHead, which gives LOCATE_NO_MARKER.
    const struct {
        const char* szName;
        void (*fnFault)();
    } cases[] = {
        {"read_fails", [] { fake::FailCall(fake::OP_READ, 1, true); }},
        {"read_delivers_nothing", [] { fake::CapReads(kPackage, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        m_nCount = m_nCmdCount = 77;
        m_ulStart = 77;
        fake::PutFile(kPackage, sPackage);
        c.fnFault();
        EXPECT_EQ(Locate(), LOCATE_READ_ERROR);
        ExpectUntouched();
        FinishRow();
    }
}

}  // namespace
