// Pack mode as a whole: the package it writes and the exit status and
// message of every failure.
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "MAINUNIT/exit_status.h"
#include "MAINUNIT/pack_mode.h"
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

// PackFiles gets this name in each test, and the messages quote it back as "SETUP.INI", so the
// expected texts further down depend on this spelling.
const char kScript[] = "SETUP.INI";
// This text is put under the package name before a failing run. It resembles nothing that a pack
// run writes, so any truncation, append or replacement shows up in a plain comparison.
const char kOldPackage[] = "an older package";
const std::string kScriptText =
    "[files]\nf1=A.DAT\nf2=B.DAT\n[Command1]\nCmdDisk=Disk 1\nCmdNeedFiles=A.DAT\nCmdLine=setup\n";

// The program's own file holds both marker pieces, each behind its own NUL.
std::string RealisticStub()
{
    // The NUL between the two pieces keeps them from forming the whole marker. A stub that holds
    // the marker in one run is refused, so joining the pieces here would make every successful
    // pack in this file fail.
    return StubBytes(200) + support::MarkerHead() + '\0' + support::MarkerTail() + '\0' + StubBytes(50);
}

// Fixture that starts a test with a stub, a script and both listed files in place. Prepare puts no
// earlier package there, so a test that needs one adds it itself.
class PackModeTest : public FakeTest {
protected:
    void SetUp() override
    {
        FakeTest::SetUp();
        Prepare();
    }

    // Static and separate from SetUp so that the table tests can call it again after
    // fake::Reset(), which drops the files and faults of the row before. The order is Reset, then
    // Prepare, then the fault of the row.
    static void Prepare()
    {
        fake::PutFile(kStub, RealisticStub());
        fake::PutFile(kScript, kScriptText);
        fake::PutFile("A.DAT", Pattern(1000, 1));
        // At 40000 bytes this file is larger than the 32768-byte copy buffer, so it is appended as
        // 32768 and then 7232 bytes. Its pattern number differs from that of A.DAT, so payloads in
        // the wrong order would not compare equal.
        fake::PutFile("B.DAT", Pattern(40000, 2));
    }

    // The expected bytes come from the test helpers and not from PackFiles. Lengths, pattern
    // numbers and command fields must stay the same as in Prepare and kScriptText; change one side
    // only and the success tests fail.
    static std::string FullPackage()
    {
        return unit::BuildPackageWithTrailer(RealisticStub(),
                                             {{"A.DAT", Pattern(1000, 1)}, {"B.DAT", Pattern(40000, 2)}},
                                             {CommandRecord("Disk 1", "A.DAT", "setup")});
    }
};

TEST_F(PackModeTest, WritesTheWholePackageSilently)
{
    EXPECT_EQ(PackFiles(kScript), EXIT_DONE);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing more than 40000 bytes of binary
    // data.
    EXPECT_TRUE(fake::FileBytes(kPackage) == FullPackage()) << "package bytes differ";
    EXPECT_EQ(fake::Stdout(), "");
    EXPECT_EQ(fake::Stderr(), "");
}

TEST_F(PackModeTest, PackageWhoseTrailerDoesNotFitIsRemoved)
{
    // The trailer takes 22 fixed bytes and a 4-byte CRC for each file, so two files give 22 + 2 *
    // 4 = 30 bytes. The rows below allow 0, 29 and 30 of these, and the package survives with the
    // full 30 only.
    const size_t nWithoutTrailer = FullPackage().size() - (22 + 2 * 4);
    const struct {
        const char* szName;
        uint64_t ulSpace;
        int nExit;
    } cases[] = {
        {"no_room_for_the_trailer", nWithoutTrailer, EXIT_IO_ERROR},
        {"room_for_all_but_its_last_byte", nWithoutTrailer + 29, EXIT_IO_ERROR},
        {"room_for_exactly_the_package", nWithoutTrailer + 30, EXIT_DONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        // The space is limited after Prepare, and the limits are counted in package bytes alone:
        // the stub, script and data files already put there do not use any of it up.
        fake::SetDiskSpace(c.ulSpace);
        EXPECT_EQ(PackFiles(kScript), c.nExit);
        // Prepare left no earlier package, so a file under kPackage can come only from this run.
        // It must be there after success and missing after a failure.
        EXPECT_EQ(fake::HasFile(kPackage), c.nExit == EXIT_DONE);
        EXPECT_FALSE(fake::HasFile(kNewPackage));
        EXPECT_EQ(unit::LineCount(fake::Stderr()), c.nExit == EXIT_DONE ? 0u : 1u) << fake::Stderr();
    }
}

TEST_F(PackModeTest, SameInputsGiveTheSamePackage)
{
    EXPECT_EQ(PackFiles(kScript), EXIT_DONE);
    const std::string sFirst = fake::FileBytes(kPackage);
    // The second run also finds the finished package of the first one and has to replace it. Equal
    // bytes mean that nothing in a package depends on the run, such as a time or leftover memory.
    EXPECT_EQ(PackFiles(kScript), EXIT_DONE);
    EXPECT_TRUE(fake::FileBytes(kPackage) == sFirst);
}

// One failing run. fnSetup is called after the standard files and the old package are in place, so
// it can replace a file or set a fault. fnPackage is called after the run and gives the bytes that
// kPackage must then hold.
struct PackCase {
    const char* szName;
    std::function<void()> fnSetup;
    int nExit;
    // The package afterwards; null when there must be none.
    std::function<std::optional<std::string>()> fnPackage;
    const char* szNamed;  // text the message must hold, or null
};

// Used as fnPackage by the rows whose failure must leave the earlier package byte for byte as it
// was.
std::optional<std::string> Untouched()
{
    return std::string(kOldPackage);
}

// The script as the nth open of it sees it: texts[n - 1], and past the list
// the last text; an empty optional makes that open fail.
void ScriptByOpen(std::vector<std::optional<std::string>> texts)
{
    // The list is captured by value because the callback outlives this call. It needs at least one
    // entry, or the index would fall below zero. With {kScriptText, kMoreFiles} open 1 takes entry
    // 0, open 2 takes entry 1, and open 3 takes entry 1 again because the index stops at the last
    // one.
    fake::OnOpen(kScript, [texts](int nOpen) {
        const std::optional<std::string>& text = texts[std::min<size_t>(nOpen, texts.size()) - 1];
        if (text)
            fake::PutFile(kScript, *text);
        return text.has_value();
    });
}

// Rows for a script that stops opening at the nth open only (2nd: files
// filling, 3rd: commands counting, 4th: commands filling).
std::function<void()> OnlyOpenFails(int nFailing)
{
    return [nFailing] {
        // Returning false refuses the open. Later opens succeed again, so a pass that ignored the
        // refusal could carry on with the script and would be noticed.
        fake::OnOpen(kScript, [nFailing](int nOpen) { return nOpen != nFailing; });
    };
}

// Lists three files where kScriptText has two. Served from the second open on, it offers the
// filling pass one record more than the counting pass found.
const std::string kMoreFiles =
    "[files]\nf1=A.DAT\nf2=B.DAT\nf3=A.DAT\n[Command1]\nCmdDisk=Disk 1\nCmdNeedFiles=A.DAT\nCmdLine=setup\n";
// The opposite case: one file where two were counted, which would leave the second record of the
// table unfilled.
const std::string kFewerFiles = "[files]\nf1=A.DAT\n[Command1]\nCmdDisk=Disk 1\nCmdNeedFiles=A.DAT\nCmdLine=setup\n";
// An empty section is enough to count as a command, so this text has two commands where the
// counting pass saw one.
const std::string kMoreCommands = kScriptText + "[Command2]\n";
// Both files stay the same here and only the command section is gone, so the difference can be
// noticed only while the commands are filled.
const std::string kNoCommands = "[files]\nf1=A.DAT\nf2=B.DAT\n";

// Runs each row against an old package. A missing listed file is the one failure that still
// produces a package, with a record of size 0 and its own exit status; in the other rows the old
// package has to survive. The script is read in four passes, and a text that differs between them
// is refused, not packed from mixed counts.
TEST_F(PackModeTest, EveryFailureHasItsStatusAndOneLine)
{
    const std::string sStub = RealisticStub();
    // Several rows sit right at a limit: 64 characters for a command line of at most 63, or a stub
    // of 32130 bytes, with which the payload would start at 32769. The numbered allocations follow
    // the run: 1 is the stream of the first script pass, 2 the file table, 3 the stream of the
    // next pass. A new allocation ahead of them shifts these numbers.
    const PackCase cases[] = {
        {"script_missing_keeps_old_package", [] { fake::FailOpen(kScript); }, EXIT_NO_SCRIPT, Untouched,
         "cannot open pack script \"SETUP.INI\"; no package was written"},
        {"script_missing_at_first_open_is_not_read_later", [] { ScriptByOpen({std::nullopt, kScriptText}); },
         EXIT_NO_SCRIPT, Untouched, "cannot open pack script"},
        {"script_without_files_or_commands_refused",
         [] { fake::PutFile(kScript, "[Files ]\nf1=A.DAT\n[Comand1]\nCmdLine=setup\n"); }, EXIT_REFUSED,
         Untouched, "lists no file and no command; no package was written"},
        {"empty_script_refused", [] { fake::PutFile(kScript, ""); }, EXIT_REFUSED, Untouched,
         "lists no file and no command"},
        {"nul_byte_behind_the_file_section_refused", [] { fake::PutFile(kScript, kScriptText + '\0' + "junk"); },
         EXIT_REFUSED, Untouched, "holds a NUL byte on line 8"},
        {"cr_only_line_ends_refused",
         [] { fake::PutFile(kScript, "[files]\rf1=A.DAT\r[Command1]\rCmdLine=setup\r"); }, EXIT_REFUSED,
         Untouched, "holds a CR without LF on line 1"},
        {"script_read_failure_is_an_io_error",
         [] { fake::SetReadRule(kScript, [](uint32_t ulPos, uint16_t) { return ulPos == 0 ? 30 : -1; }); },
         EXIT_IO_ERROR, Untouched, "cannot read pack script \"SETUP.INI\""},
        {"device_as_a_listed_file_refused", [] { fake::PutFile(kScript, "[files]\nf1=AUX.DAT\n"); },
         EXIT_REFUSED, Untouched, "\"AUX.DAT\" in pack script \"SETUP.INI\" is a DOS device name"},
        {"wildcard_in_a_needed_file_refused",
         [] { fake::PutFile(kScript, "[files]\nf1=A.DAT\n[Command1]\nCmdNeedFiles=A.DAT,,*.*\n"); },
         EXIT_REFUSED, Untouched, "needed file \"*.*\" in pack script \"SETUP.INI\" holds a wildcard"},
        {"dot_dot_path_in_a_needed_file_refused",
         [] { fake::PutFile(kScript, "[Command1]\nCmdNeedFiles=..\\X\nCmdLine=setup\n"); }, EXIT_REFUSED,
         Untouched, "needed file \"..\\X\" in pack script \"SETUP.INI\" is not a bare file name"},
        {"listed_file_length_unreadable_is_an_io_error", [] { fake::FailCall(fake::OP_FILELENGTH, 1); },
         EXIT_IO_ERROR, Untouched, "cannot read the length of listed file \"A.DAT\""},
        {"listed_file_over_2_gib_refused", [] { fake::SetApparentLength("B.DAT", 0x80000000ull); },
         EXIT_REFUSED, Untouched,
         "listed file \"B.DAT\" in pack script \"SETUP.INI\" is longer than 2147483647 bytes"},
        {"listed_file_of_2_gib_less_one_is_taken_in",
         [] {
             // 0x7FFFFFFF is 2147483647, the largest length allowed. The file really holds 40000
             // bytes, so the run passes the length check and fails later while copying;
             // EXIT_IO_ERROR instead of EXIT_REFUSED shows that the limit itself let it through.
             fake::SetApparentLength("B.DAT", 0x7FFFFFFFull);
             fake::PutFile(kScript, "[files]\nf1=B.DAT\n");
         },
         EXIT_IO_ERROR, Untouched, "B.DAT"},
        {"listed_file_missing_gets_size_zero",
         [] { fake::FailOpen("A.DAT"); },
         EXIT_MISSING_FILE,
         [sStub] {
             // A.DAT keeps its record but with size 0, and the payload consists of B.DAT alone.
             const std::vector<FILEHEADER> files = {FileRecord("A.DAT", 0), FileRecord("B.DAT", 40000)};
             std::string s = PackageBytes(sStub, files, {CommandRecord("Disk 1", "A.DAT", "setup")},
                                          Pattern(40000, 2));
             // The trailer is built from the finished bytes before it, so it can only be added
             // once s is complete. The last argument is the payload start: stub, then 25 bytes for
             // marker and both counts, two file records of 19 bytes and one command of 576.
             return s + unit::Trailer(s, files, static_cast<uint32_t>(sStub.size() + 25 + 2 * 19 + 576));
         },
         "A.DAT"},
        {"stub_missing_keeps_old_package", [] { fake::FailOpen(kStub); }, EXIT_NO_STUB, Untouched, "pack.exe"},
        {"name_too_long_refused", [] { fake::PutFile(kScript, "[files]\na=ABCDEFGHI.DAT\n"); }, EXIT_REFUSED,
         Untouched, "ABCDEFGHI.DAT"},
        {"name_with_directory_refused", [] { fake::PutFile(kScript, "[files]\na=SUB\\A.DAT\n"); }, EXIT_REFUSED,
         Untouched, "SUB\\A.DAT"},
        {"name_dot_dot_refused", [] { fake::PutFile(kScript, "[files]\na=..\n"); }, EXIT_REFUSED, Untouched,
         "not a bare file name"},
        {"command_line_too_long_refused",
         [] { fake::PutFile(kScript, "[Command1]\nCmdLine=" + std::string(64, 'c') + "\n"); }, EXIT_REFUSED,
         Untouched, "longer than 63"},
        {"empty_stub_refused", [] { fake::PutFile(kStub, ""); }, EXIT_REFUSED, Untouched, "is empty"},
        {"stub_too_long_refused", [] { fake::PutFile(kStub, StubBytes(32769)); }, EXIT_REFUSED, Untouched,
         "32769 bytes"},
        {"stub_holding_marker_refused", [] { fake::PutFile(kStub, "MZ" + kMarker); }, EXIT_REFUSED, Untouched,
         "holds the package marker"},
        {"payload_start_past_limit_refused", [] { fake::PutFile(kStub, StubBytes(32768 - 25 - 2 * 19 - 576 + 1)); },
         EXIT_REFUSED, Untouched, "more than 32768"},
        {"too_many_commands_for_the_head_refused",
         [] {
             // 57 command blocks of 576 bytes take 32832 bytes, which passes 32768 before the stub
             // is even added. The sections are empty, since the number of commands alone must
             // cause the refusal.
             std::string s;
             for (int i = 0; i < 57; ++i)
                 s += "[Command" + std::to_string(i) + "]\n";
             fake::PutFile(kScript, s);
         },
         EXIT_REFUSED, Untouched, "would pass byte 32768"},
        {"disk_full_keeps_the_old_package", [] { fake::SetDiskSpace(5000); }, EXIT_IO_ERROR, Untouched,
         "the incomplete package was removed"},
        {"listed_file_gone_keeps_the_old_package", [] { fake::OnOpen("B.DAT", [](int nOpen) { return nOpen == 1; }); },
         EXIT_IO_ERROR, Untouched, "cannot open listed file \"B.DAT\" any more; the incomplete package was removed"},
        {"package_not_creatable", [] { fake::FailOpen(kNewPackage); }, EXIT_IO_ERROR, Untouched, "cannot create"},
        {"package_not_renamed", [] { fake::FailCall(fake::OP_RENAME, 1); }, EXIT_IO_ERROR, Untouched,
         "cannot replace \"KORMIDEX.EXE\"; it stays as it was, the new package was removed"},
        {"stub_over_2_gib_refused", [] { fake::SetApparentLength(kStub, 0x80000000ull); }, EXIT_REFUSED, Untouched,
         "\"pack.exe\" is longer than 2147483647 bytes"},
        {"too_many_files_for_the_head_refused_before_commands_are_counted",
         [] {
             // 1724 is the smallest count that is too large even without a stub: 25 + 1724 * 19 =
             // 32781, while 1723 files give 32762. The message must name the files, although a
             // command section follows.
             std::string s = "[files]\n";
             for (int i = 0; i < 1724; ++i)
                 s += "f=A.DAT\n";
             fake::PutFile(kScript, s + "[Command1]\nCmdLine=setup\n");
         },
         EXIT_REFUSED, Untouched, "lists 1724 files: the package head would pass byte 32768"},
        {"no_memory_for_the_script_stream", [] { fake::FailCall(fake::OP_MALLOC, 1); }, EXIT_NO_MEMORY,
         Untouched, "not enough memory to read pack script"},
        {"no_memory_for_the_file_table", [] { fake::FailCall(fake::OP_MALLOC, 2); }, EXIT_NO_MEMORY, Untouched,
         "not enough memory for the tables"},
        {"no_memory_for_a_later_script_stream", [] { fake::FailCall(fake::OP_MALLOC, 3); }, EXIT_NO_MEMORY,
         Untouched, "not enough memory to read pack script"},
        {"no_memory_at_all", [] { fake::FailCall(fake::OP_MALLOC, 1, true); }, EXIT_NO_MEMORY, Untouched,
         "not enough memory"},
        {"script_gone_at_files_filling", OnlyOpenFails(2), EXIT_REFUSED, Untouched, "changed while it was read"},
        {"script_gone_at_commands_counting", OnlyOpenFails(3), EXIT_REFUSED, Untouched,
         "changed while it was read"},
        {"script_gone_at_commands_filling", OnlyOpenFails(4), EXIT_REFUSED, Untouched,
         "changed while it was read"},
        {"more_files_at_files_filling", [] { ScriptByOpen({kScriptText, kMoreFiles}); }, EXIT_REFUSED, Untouched,
         "changed while it was read"},
        {"fewer_files_at_files_filling", [] { ScriptByOpen({kScriptText, kFewerFiles}); }, EXIT_REFUSED,
         Untouched, "changed while it was read"},
        {"more_commands_at_commands_filling",
         [] { ScriptByOpen({kScriptText, kScriptText, kScriptText, kMoreCommands}); }, EXIT_REFUSED, Untouched,
         "changed while it was read"},
        {"no_commands_at_commands_filling",
         [] { ScriptByOpen({kScriptText, kScriptText, kScriptText, kNoCommands}); }, EXIT_REFUSED, Untouched,
         "changed while it was read"},
        {"refusal_at_a_later_pass_keeps_its_own_line",
         [] { ScriptByOpen({kScriptText, kScriptText, kScriptText + "[Command2]\nCmdLine=" + std::string(64, 'c') + "\n"}); },
         EXIT_REFUSED, Untouched, "longer than 63"},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, kOldPackage);
        // Runs last, because Prepare would overwrite a script or stub that the row has replaced.
        c.fnSetup();
        EXPECT_EQ(PackFiles(kScript), c.nExit);
        const std::optional<std::string> expected = c.fnPackage();
        if (expected) {
            // HasFile is asked first, so a missing package fails the check without its bytes being
            // requested.
            EXPECT_TRUE(fake::HasFile(kPackage) && fake::FileBytes(kPackage) == *expected)
                << "package is not as expected";
        } else {
            EXPECT_FALSE(fake::HasFile(kPackage)) << "the incomplete package was not removed";
        }
        EXPECT_FALSE(fake::HasFile(kNewPackage)) << "the new package was left under its own name";
        EXPECT_EQ(fake::Stdout(), "");
        // Exactly one line: a failure must not go unreported, and the clean-up after it must not
        // add a second message.
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        if (c.szNamed != nullptr) {
            EXPECT_NE(fake::Stderr().find(c.szNamed), std::string::npos) << fake::Stderr();
        }
        FinishRow();
    }
}

// Every allocation pack mode makes may fail; each failure must end in
// EXIT_NO_MEMORY with one line, and nothing left taken or open.
TEST_F(PackModeTest, EachAllocationFailureIsReported)
{
    ASSERT_EQ(PackFiles(kScript), EXIT_DONE);
    // The undisturbed run tells how many allocations there are, so the loop follows the program
    // when it gains or loses one. This relies on equal inputs giving the same sequence of
    // allocations.
    const int nAllocations = fake::CallCount(fake::OP_MALLOC);
    // Without this check a count of zero would skip the loop and the test would pass without
    // having tested anything.
    ASSERT_GT(nAllocations, 0);
    for (int n = 1; n <= nAllocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, kOldPackage);
        // Fails the nth allocation alone. Those after it would succeed, so a run that overlooked
        // the failure and went on would end with another status.
        fake::FailCall(fake::OP_MALLOC, n);
        EXPECT_EQ(PackFiles(kScript), EXIT_NO_MEMORY);
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        EXPECT_EQ(fake::FileBytes(kPackage), kOldPackage) << "the package was touched";
        FinishRow();
    }
}

// The package replaces the entry under its name: a link there is not
// written through, so the kept release it led to stays.
TEST_F(PackModeTest, LinkUnderThePackageNameIsReplacedNotWrittenThrough)
{
    fake::PutFile("RELEASE.EXE", kOldPackage);
    // The package name is now a link to RELEASE.EXE. Opening that name for writing would change
    // the release, while a rename onto it replaces just the link.
    fake::PutLink(kPackage, "RELEASE.EXE");
    EXPECT_EQ(PackFiles(kScript), EXIT_DONE);
    EXPECT_FALSE(fake::HasLink(kPackage));
    EXPECT_TRUE(fake::FileBytes(kPackage) == FullPackage());
    EXPECT_EQ(fake::FileBytes("RELEASE.EXE"), kOldPackage);
    // The bytes reach this name through the rename from kNewPackage, so it must never have been
    // opened for writing, not even for a moment before the rename.
    EXPECT_FALSE(unit::OpenedForWriting(kPackage));
}

// A break before the package is complete leaves the earlier one as it was
// and no new package; a break while the complete package takes its name
// finishes that. Every write, open and close is a place a break can hit.
TEST_F(PackModeTest, BreakAnywhereKeepsTheOldPackageOrWritesTheNewOne)
{
    ASSERT_EQ(PackFiles(kScript), EXIT_DONE);
    const fake::Op aOps[] = {fake::OP_OPEN, fake::OP_WRITE, fake::OP_CLOSE, fake::OP_RENAME};
    // Runs parallel to aOps, so anCount[3] belongs to OP_RENAME. A new operation has to be added
    // to both, and the loops use the same 4.
    int anCount[4];
    for (int i = 0; i < 4; ++i)
        anCount[i] = fake::CallCount(aOps[i]);
    // The rename is the point at which the new package counts as written. There must be exactly
    // one, or the expectations in the loop could not be split into before and after it.
    ASSERT_EQ(anCount[3], 1);
    for (int i = 0; i < 4; ++i) {
        for (int n = 1; n <= anCount[i]; ++n) {
            SCOPED_TRACE("op " + std::to_string(aOps[i]) + " call " + std::to_string(n));
            fake::Reset();
            Prepare();
            fake::PutFile(kPackage, kOldPackage);
            fake::BreakAt(aOps[i], n);
            // The break ends the program from within PackFiles, so the call goes through
            // RunProgram, which hands back the exit status.
            EXPECT_EQ(fake::RunProgram([] { return PackFiles(kScript); }), EXIT_INTERRUPTED);
            EXPECT_FALSE(fake::HasFile(kNewPackage)) << "the incomplete package stays";
            // By the time of the rename the package is complete, so the break must let it finish
            // and the message says so. A break at an open, write or close comes earlier and has to
            // give up the new package.
            if (aOps[i] == fake::OP_RENAME) {
                EXPECT_EQ(fake::Stderr(), "interrupted; the package was written\n");
                EXPECT_TRUE(fake::FileBytes(kPackage) == FullPackage());
            } else {
                EXPECT_EQ(fake::Stderr(), "interrupted; no package was written\n");
                EXPECT_EQ(fake::FileBytes(kPackage), kOldPackage) << "the earlier package was touched";
            }
        }
    }
}

// A new package that cannot be removed is named, and the status stays that
// of the failure.
TEST_F(PackModeTest, IncompletePackageThatStaysIsNamed)
{
    // The message depends on how far the run came: a failed write and a break leave an incomplete
    // file, a failed rename leaves a complete one that is merely under the wrong name.
    const struct {
        const char* szName;
        std::function<void()> fnFault;
        int nExit;
        const char* szLine;
    } cases[] = {
        {"write_fails", [] { fake::SetDiskSpace(5000); }, EXIT_IO_ERROR,
         "cannot write \"KORMIDEX.$$$\"; the incomplete package \"KORMIDEX.$$$\" could not be removed\n"},
        {"break", [] { fake::BreakAt(fake::OP_WRITE, 3); }, EXIT_INTERRUPTED,
         "interrupted; no package was written, but \"KORMIDEX.$$$\" could not be removed\n"},
        {"rename_fails", [] { fake::FailCall(fake::OP_RENAME, 1); }, EXIT_IO_ERROR,
         "cannot rename \"KORMIDEX.$$$\" to \"KORMIDEX.EXE\"; the new package stays under its own name\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, kOldPackage);
        // The third argument makes every removal fail from the first one on, so a second attempt
        // does not help either and the file must stay.
        fake::FailCall(fake::OP_REMOVE, 1, true);
        c.fnFault();
        EXPECT_EQ(fake::RunProgram([] { return PackFiles(kScript); }), c.nExit);
        // The whole output is compared, so an additional line about the failed removal would also
        // fail the test.
        EXPECT_EQ(fake::Stderr(), c.szLine);
        EXPECT_TRUE(fake::HasFile(kNewPackage));
        EXPECT_EQ(fake::FileBytes(kPackage), kOldPackage);
    }
}

// Text from the script in a refusal shows its control bytes as <HH>.
TEST_F(PackModeTest, ControlBytesInARefusedLineAreShownEscaped)
{
    // The value has 5 + 60 + 1 = 66 bytes and so passes the limit of 63. Three of them are control
    // bytes, at the start, in the middle and at the end; each must be printed as four visible
    // characters so that it cannot act on the terminal.
    fake::PutFile(kScript, "[Command1]\nCmdLine=\x1B[2J\x07" + std::string(60, 'c') + "\x7F\n");
    EXPECT_EQ(PackFiles(kScript), EXIT_REFUSED);
    EXPECT_EQ(fake::Stderr(), "CmdLine \"<1B>[2J<07>" + std::string(60, 'c')
                                  + "<7F>\" in pack script \"SETUP.INI\" is longer than 63 characters\n");
}

}  // namespace
