// Test mode (-T) and list mode (-L) on the fake platform: their exact
// output, their statuses, and that neither writes a file nor runs a command.
#include "unpack/extract.h"
#include "test_support.h"
#include "unpack/inspect.h"

namespace {

using unit::BuildPackage;
using unit::BuildPackageWithTrailer;
using unit::CommandRecord;
using unit::FakeTest;
using unit::kPackage;
using unit::Pattern;
using unit::StubBytes;

// kStart repeats this 80 as its first term, so the two change together.
const std::string kStub = StubBytes(80);
// A.DAT is longer than 32768 bytes, so damage can also sit past that point. EMPTY.TXT adds no
// payload bytes, which puts B.DAT at payload offset 40000 and C.DAT at 40004; the damage offsets
// below rely on this.
const std::vector<unit::CarriedFile> kFiles = {
    {"A.DAT", Pattern(40000, 1)}, {"EMPTY.TXT", ""}, {"B.DAT", "bbbb"}, {"C.DAT", Pattern(5, 2)}};
// Offset of the first payload byte, 1333: the stub, 25 bytes for the marker and the two 16-bit
// counts, four file records of 19 bytes and two command records of 576. A file or command added
// above must be counted here too, or Flipped hits the wrong bytes.
const uint32_t kStart = 80 + 25 + 4 * 19 + 2 * 576;

// X.DAT is not among kFiles and the second record has three empty strings, so the listing has to
// print both as they stand.
std::vector<MYEXEDATA> Commands()
{
    return {CommandRecord("Disk 1,Disk 2", "A.DAT,X.DAT", "copy A.DAT C:"), CommandRecord("", "", "")};
}

std::string Good()
{
    return BuildPackageWithTrailer(kStub, kFiles, Commands());
}

// XOR with 0x20 inverts one bit, so the byte is certain to differ while the length stays the same.
// nAt counts from the start of the package and must be below its size.
std::string Flipped(size_t nAt)
{
    std::string s = Good();
    s[nAt] = static_cast<char>(s[nAt] ^ 0x20);
    return s;
}

struct ModeCase {
    const char* szName;
    std::string sPackage;
    int nResult;
    std::string sOut;
    std::string sErr;
};

// The rows of one test share the fake platform, so each run starts with a reset.
void RunMode(const ModeCase& c, int (*pfnMode)(const char*))
{
    SCOPED_TRACE(c.szName);
    fake::Reset();
    fake::PutFile(kPackage, c.sPackage);
    EXPECT_EQ(pfnMode(kPackage), c.nResult);
    EXPECT_EQ(fake::Stdout(), c.sOut);
    EXPECT_EQ(fake::Stderr(), c.sErr);
    EXPECT_EQ(fake::FileNames(), std::vector<std::string>{kPackage}) << "a file was written";
    EXPECT_EQ(fake::FileBytes(kPackage), c.sPackage) << "the package was changed";
    EXPECT_TRUE(fake::SystemLines().empty()) << "a command ran";
    // Holds for the refused rows too: error paths must also close the package and free their
    // memory.
    EXPECT_EQ(fake::OpenHandles(), 0);
    EXPECT_EQ(fake::LiveBlocks(), 0u);
}

class InspectTest : public FakeTest {};

TEST_F(InspectTest, TestModeVerdicts)
{
    const std::string sAllOk = "file \"A.DAT\" 40000 bytes: ok\n"
                               "file \"EMPTY.TXT\" 0 bytes: ok\n"
                               "file \"B.DAT\" 4 bytes: ok\n"
                               "file \"C.DAT\" 5 bytes: ok\n";
    // EMPTY.TXT has no bytes that could be damaged, so its verdict is fixed.
    auto Verdicts = [](const char* szA, const char* szB, const char* szC) {
        return std::string("file \"A.DAT\" 40000 bytes: ") + szA + "\nfile \"EMPTY.TXT\" 0 bytes: ok\n"
               + "file \"B.DAT\" 4 bytes: " + szB + "\nfile \"C.DAT\" 5 bytes: " + szC + "\n";
    };
    const std::string sNoSums = "file \"A.DAT\" 40000 bytes: not checked: no checksums\n"
                                "file \"EMPTY.TXT\" 0 bytes: not checked: no checksums\n"
                                "file \"B.DAT\" 4 bytes: not checked: no checksums\n"
                                "file \"C.DAT\" 5 bytes: not checked: no checksums\n";
    const std::string sGood = Good();
    // For payload damage stderr names the first bad file only, while stdout carries a verdict for
    // all four. Damage in the head leaves the verdicts at ok but still gives UNPACK_DAMAGED;
    // kStart - 600 lies in the first command record, 24 bytes before its end. A refused package
    // prints no verdict. Cutting 5 bytes leaves a partial trailer, which is an error, whereas a
    // package that ends right after its payload merely has no checksums.
    const ModeCase cases[] = {
        {"whole_package", sGood, UNPACK_DONE, sAllOk, ""},
        {"first_file_damaged_in_its_first_byte", Flipped(kStart), UNPACK_DAMAGED, Verdicts("damaged", "ok", "ok"),
         "\"A.DAT\" is damaged: its checksum does not match\n"},
        {"first_file_damaged_in_its_second_chunk", Flipped(kStart + 32768 + 3), UNPACK_DAMAGED,
         Verdicts("damaged", "ok", "ok"), "\"A.DAT\" is damaged: its checksum does not match\n"},
        {"middle_file_damaged", Flipped(kStart + 40000 + 2), UNPACK_DAMAGED, Verdicts("ok", "damaged", "ok"),
         "\"B.DAT\" is damaged: its checksum does not match\n"},
        {"last_file_damaged_in_its_last_byte", Flipped(kStart + 40008), UNPACK_DAMAGED,
         Verdicts("ok", "ok", "damaged"), "\"C.DAT\" is damaged: its checksum does not match\n"},
        {"two_files_damaged_first_named", [] {
             // These are the first bytes of B.DAT and of C.DAT.
             std::string s = Flipped(kStart + 40000);
             s[kStart + 40004] ^= 1;
             return s;
         }(),
         UNPACK_DAMAGED, Verdicts("ok", "damaged", "damaged"), "\"B.DAT\" is damaged: its checksum does not match\n"},
        {"stub_damaged", Flipped(5), UNPACK_DAMAGED, sAllOk,
         "\"KORMIDEX.EXE\" is damaged: the checksum of its head does not match\n"},
        {"command_table_damaged", Flipped(kStart - 600), UNPACK_DAMAGED, sAllOk,
         "\"KORMIDEX.EXE\" is damaged: the checksum of its head does not match\n"},
        {"no_trailer", BuildPackage(kStub, kFiles, Commands()), UNPACK_DONE, sNoSums, ""},
        {"trailer_check_damaged", Flipped(sGood.size() - 2), UNPACK_BAD_PACKAGE, "",
         "\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n"},
        {"trailer_entry_damaged", Flipped(kStart + 40009 + 4), UNPACK_BAD_PACKAGE, "",
         "\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n"},
        {"trailer_cut_short", sGood.substr(0, sGood.size() - 5), UNPACK_BAD_PACKAGE, "",
         "\"KORMIDEX.EXE\" is not a valid package: it ends inside its checksum trailer\n"},
        {"payload_cut_short", sGood.substr(0, kStart + 100), UNPACK_BAD_PACKAGE, "",
         "\"KORMIDEX.EXE\" is not a valid package: it is shorter than its file table says (file record 0)\n"},
        {"no_marker", StubBytes(5000), UNPACK_BAD_PACKAGE, "",
         "\"KORMIDEX.EXE\" is not a valid package: no package marker found\n"},
    };
    for (const ModeCase& c : cases)
        RunMode(c, TestPackage);
}

TEST_F(InspectTest, ListModeOutput)
{
    const std::string sListing = "file \"A.DAT\" 40000 bytes\n"
                                 "file \"EMPTY.TXT\" 0 bytes\n"
                                 "file \"B.DAT\" 4 bytes\n"
                                 "file \"C.DAT\" 5 bytes\n"
                                 "command 1: disks \"Disk 1,Disk 2\" needs \"A.DAT,X.DAT\" runs \"copy A.DAT C:\"\n"
                                 "command 2: disks \"\" needs \"\" runs \"\"\n";
    const std::string sGood = Good();
    // The two-byte stub keeps the marker away from offset 0, where the search could not tell it
    // from no match.
    const std::string sEmpty = BuildPackageWithTrailer("MZ", {}, {});
    // Listing does not report payload damage, so a flipped payload byte changes nothing here. A
    // damaged trailer is found before the first line is printed, which is why stdout stays empty.
    const ModeCase cases[] = {
        {"with_checksums", sGood, UNPACK_DONE, sListing + "checksums: yes\n", ""},
        {"without_checksums", BuildPackage(kStub, kFiles, Commands()), UNPACK_DONE, sListing + "checksums: no\n", ""},
        {"damaged_payload_still_lists", Flipped(kStart + 3), UNPACK_DONE, sListing + "checksums: yes\n", ""},
        {"empty_tables", sEmpty, UNPACK_DONE, "checksums: yes\n", ""},
        {"trailer_damaged", Flipped(sGood.size() - 9), UNPACK_BAD_PACKAGE, "",
         "\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n"},
        {"no_marker", StubBytes(300), UNPACK_BAD_PACKAGE, "",
         "\"KORMIDEX.EXE\" is not a valid package: no package marker found\n"},
    };
    for (const ModeCase& c : cases)
        RunMode(c, ListPackage);
}

TEST_F(InspectTest, MissingPackageAndFailingCalls)
{
    // No package has been put on the fake platform yet, so the open fails.
    EXPECT_EQ(TestPackage(kPackage), UNPACK_NO_PACKAGE);
    EXPECT_EQ(fake::Stderr(), "cannot open package \"KORMIDEX.EXE\"\n");
    // nNth picks the call to fail, so the rows depend on the order of calls inside TestPackage. An
    // extra read before the head is read, for example, would shift the sixth and seventh reads,
    // and the numbers would have to be counted again.
    const struct {
        const char* szName;
        fake::Op op;
        int nNth;
        int nResult;
    } cases[] = {
        {"table_memory_missing", fake::OP_MALLOC, 2, UNPACK_NO_MEMORY},
        {"second_search_memory_missing", fake::OP_MALLOC, 4, UNPACK_NO_MEMORY},
        {"crc_memory_missing", fake::OP_MALLOC, 5, UNPACK_NO_MEMORY},
        {"head_read_fails", fake::OP_READ, 6, UNPACK_IO_ERROR},
        {"trailer_seek_fails", fake::OP_SEEK, 1, UNPACK_IO_ERROR},
        {"payload_read_fails", fake::OP_READ, 7, UNPACK_IO_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile(kPackage, Good());
        fake::FailCall(c.op, c.nNth);
        EXPECT_EQ(TestPackage(kPackage), c.nResult);
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        EXPECT_EQ(fake::OpenHandles(), 0);
        EXPECT_EQ(fake::LiveBlocks(), 0u);
    }
}

}  // namespace
