// A break at each phase of an installation: the whole program runs, the
// break arrives just before a chosen backend call (as a signal or Ctrl-C
// would between two steps), and what the run created must be gone, the
// user's files untouched, one line printed and the status 11.
#include <algorithm>

#include "MAINUNIT/run_installer.h"
#include "MAINUNIT/exit_status.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using unit::Argv;
using unit::BuildPackage;
using unit::CommandRecord;
using unit::FakeTest;
using unit::kPackage;
using unit::Pattern;
using unit::StubBytes;

const char kInterrupted[] = "interrupted; the files extracted so far were removed\n";

class BreakTest : public FakeTest {
protected:
    // The package carries a file of two chunks and a small one; its one
    // command needs NEED.DAT, which appears once the user presses Enter.
    static void Prepare()
    {
        fake::PutFile("C:\\KEEP.TXT", "the user's");
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", Pattern(40000, 2)}, {"B.DAT", "bbb"}},
                                             {CommandRecord("Disk 2", "NEED.DAT", "RUN")}));
        fake::SetStdin("\n");
        fake::OnGetchar([](int) { fake::PutFile("A:\\NEED.DAT", "needed"); });
    }

    static int Run()
    {
        Argv argv({"PACK.EXE", "-UC:\\NEW\\DEEP"});
        return fake::RunProgram([&] { return RunInstaller(argv.argc(), argv.argv()); });
    }
};

TEST_F(BreakTest, WhatTheRunMadeIsRemovedWhereverTheBreakArrives)
{
    const struct {
        const char* szName;
        fake::Op op;
        int nNth;           // the break arrives before this call of op
        bool bNeedCopied;   // the whole needed file was copied before it
    } cases[] = {
        {"reading_the_package", fake::OP_READ, 1, false},
        {"before_the_target_is_made", fake::OP_MKDIR, 1, false},
        {"between_two_target_levels", fake::OP_MKDIR, 2, false},
        {"looking_at_the_target", fake::OP_EXISTS, 1, false},
        {"inside_the_first_file", fake::OP_WRITE, 2, false},
        {"inside_the_second_file", fake::OP_WRITE, 3, false},
        {"at_the_disk_prompt", fake::OP_GETCHAR, 1, false},
        {"inside_the_needed_file_copy", fake::OP_WRITE, 4, false},
        {"at_the_drive_change_before_the_command", fake::OP_SYSTEM, 2, true},
        {"at_the_command", fake::OP_SYSTEM, 3, true},
        // Right behind a step that makes something, before the run could
        // note it in a step of its own.
        {"after_a_level_is_made_before_it_is_noted", fake::OP_MKDIR, -1, false},
        {"after_the_first_file_is_created_before_it_is_noted", fake::OP_OPEN, -4, false},
        {"after_the_second_file_is_created_before_it_is_noted", fake::OP_OPEN, -5, false},
        {"after_the_needed_copy_is_created_before_it_is_noted", fake::OP_OPEN, -11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        const std::vector<std::string> dirsBefore = fake::Directories();
        // A negative count: just after that call took effect.
        if (c.nNth > 0)
            fake::BreakAt(c.op, c.nNth);
        else
            fake::BreakAfter(c.op, -c.nNth);

        EXPECT_EQ(Run(), EXIT_INTERRUPTED);
        EXPECT_EQ(fake::Stderr(), kInterrupted);
        if (c.op == fake::OP_OPEN && c.nNth < 0) {
            // The break came right behind the last creation, and was the only one.
            const std::vector<std::string> created = fake::OpenedPaths(plat::OPEN_CREATE_NEW);
            ASSERT_FALSE(created.empty());
            EXPECT_EQ(fake::OpenedPaths().size(), static_cast<size_t>(-c.nNth));
            EXPECT_EQ(fake::OpenedPaths().back(), created.back());
        }
        std::vector<std::string> files = {"A:\\NEED.DAT", "C:\\KEEP.TXT", kPackage};
        std::vector<std::string> dirs = dirsBefore;
        if (c.bNeedCopied) {
            // A whole copy of a needed file is the command's input, kept as
            // after a finished run; its levels stay with it.
            files.push_back("C:\\NEW\\DEEP\\NEED.DAT");
            dirs.push_back("C:\\NEW\\");
            dirs.push_back("C:\\NEW\\DEEP\\");
            std::sort(dirs.begin(), dirs.end());
        }
        std::vector<std::string> seen = fake::FileNames();
        if (!fake::HasFile("A:\\NEED.DAT"))
            files.erase(files.begin());
        std::sort(files.begin(), files.end());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, files);
        EXPECT_EQ(fake::FileBytes("C:\\KEEP.TXT"), "the user's");
        EXPECT_EQ(fake::Directories(), dirs);
        // Only inputs may still be open (the process end closes them); an
        // output is closed before it is removed.
        for (const std::string& sOpen : fake::OpenAtExit()) {
            EXPECT_TRUE(sOpen == kPackage || sOpen == "NEED.DAT") << sOpen << " was still open at the end";
        }
        FinishRow();
    }
}

// Between extraction and the first command the clean-up's names move from
// the package tables to the run tables, built in the transfer buffer and
// then copied into a block of their own (the last block the run takes). A
// break at that allocation waits for the move to end and then removes
// exactly the extracted files, as it does once the move has failed.
TEST_F(BreakTest, BreakWhileTheRunTablesAreKeptRemovesTheExtractedFiles)
{
    Prepare();
    ASSERT_EQ(Run(), EXIT_DONE);
    const int nLast = fake::CallCount(fake::OP_MALLOC);
    ASSERT_GT(nLast, 0);
    const struct {
        const char* szName;
        bool bFails;  // the allocation fails as well
    } cases[] = {
        {"the_block_is_taken", false},
        {"the_block_cannot_be_had", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::BreakAt(fake::OP_MALLOC, nLast);
        if (c.bFails)
            fake::FailCall(fake::OP_MALLOC, nLast);
        EXPECT_EQ(Run(), EXIT_INTERRUPTED);
        EXPECT_EQ(fake::Stderr(), kInterrupted);
        EXPECT_FALSE(fake::HasFile("C:\\NEW\\DEEP\\A.DAT") || fake::HasFile("C:\\NEW\\DEEP\\B.DAT"))
            << "an extracted file was left behind";
        EXPECT_FALSE(fake::HasDirectory("C:\\NEW\\")) << "a level the run made was left behind";
        EXPECT_TRUE(fake::SystemLines().empty()) << "a line ran after the break";
        EXPECT_EQ(fake::FileBytes("C:\\KEEP.TXT"), "the user's");
        FinishRow();
    }
}

TEST_F(BreakTest, BreakDuringOrAfterTheFinalCleanUpChangesNothing)
{
    // The run has finished: its clean-up is not done twice, nothing is
    // removed again by name, and the outcome stands.
    const struct {
        const char* szName;
        fake::Op op;
        int nNth;       // the break arrives just after this call
    } cases[] = {
        {"between_two_file_removals", fake::OP_REMOVEIN, 1},
        {"after_the_last_file_removal", fake::OP_REMOVEIN, 2},
        {"between_two_level_removals", fake::OP_RMDIRIN, 1},
        {"after_the_last_level_removal", fake::OP_RMDIRIN, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::PutFile("C:\\T\\NEWA.DAT", "the user's, beside the target");
        fake::PutFile("C:\\T\\NEWB.DAT", "the user's too");
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "aaa"}, {"B.DAT", "bbb"}},
                                             {CommandRecord("", "", "RUN")}));
        fake::BreakAfter(c.op, c.nNth);
        Argv argv({"PACK.EXE", "-UC:\\T\\NEW\\DEEP"});

        EXPECT_EQ(fake::RunProgram([&] { return RunInstaller(argv.argc(), argv.argv()); }), EXIT_DONE);
        EXPECT_EQ(fake::Stderr(), "");
        EXPECT_EQ(fake::FileBytes("C:\\T\\NEWA.DAT"), "the user's, beside the target");
        EXPECT_EQ(fake::FileBytes("C:\\T\\NEWB.DAT"), "the user's too");
        EXPECT_FALSE(fake::HasDirectory("C:\\T\\NEW\\"));
        EXPECT_EQ(fake::CallCount(fake::OP_REMOVEIN), 2);
        EXPECT_EQ(fake::CallCount(fake::OP_RMDIRIN), 2);
        FinishRow();
    }
}

TEST_F(BreakTest, CleanUpAfterABreakGoesThroughTheDirectoryTheRunMade)
{
    // A command moved the target away and put another directory, holding
    // files of the same names, under its path; then the break came.
    Prepare();
    fake::PutFile("A:\\NEED.DAT", "needed");
    fake::AddDirectory("C:\\ELSE\\");
    fake::OnSystem([](const std::string& sLine) {
        if (sLine != "RUN")
            return;
        fake::MoveDirectory("C:\\NEW\\DEEP", "C:\\ELSE\\MOVED");
        fake::PutFile("C:\\NEW\\DEEP\\A.DAT", "another A");
        fake::PutFile("C:\\NEW\\DEEP\\B.DAT", "another B");
        fake::Break();
    });

    EXPECT_EQ(Run(), EXIT_INTERRUPTED);
    EXPECT_EQ(fake::Stderr(), kInterrupted);
    EXPECT_EQ(fake::FileBytes("C:\\NEW\\DEEP\\A.DAT"), "another A");
    EXPECT_EQ(fake::FileBytes("C:\\NEW\\DEEP\\B.DAT"), "another B");
    EXPECT_FALSE(fake::HasFile("C:\\ELSE\\MOVED\\A.DAT"));
    EXPECT_FALSE(fake::HasFile("C:\\ELSE\\MOVED\\B.DAT"));
    EXPECT_TRUE(fake::HasFile("C:\\ELSE\\MOVED\\NEED.DAT")) << "a copied needed file stays";
}

TEST_F(BreakTest, CommandEndedByABreakStopsTheInstall)
{
    Prepare();
    fake::PutFile("A:\\NEED.DAT", "needed");
    fake::SetSystemResult([](const std::string& sLine) {
        return sLine == "RUN" ? plat::SYSTEM_BROKEN : plat::SYSTEM_RAN;
    });

    EXPECT_EQ(Run(), EXIT_INTERRUPTED);
    EXPECT_EQ(fake::Stderr(), kInterrupted);
    EXPECT_EQ(fake::SystemLines(), (std::vector<std::string>{"cls", "C:", "RUN"}));
    EXPECT_FALSE(fake::HasFile("C:\\NEW\\DEEP\\A.DAT"));
    EXPECT_FALSE(fake::HasFile("C:\\NEW\\DEEP\\B.DAT"));
}

TEST_F(BreakTest, BreakInPackModeWritesNoPackage)
{
    // Pack mode takes a break handler of its own: no package, status 11.
    fake::PutFile("pack.exe", "MZ stub");
    fake::PutFile("S.INI", "[files]\n");
    fake::BreakAt(fake::OP_OPEN, 1);
    Argv argv({"PACK.EXE", "-PS.INI"});
    EXPECT_EQ(fake::RunProgram([&] { return RunInstaller(argv.argc(), argv.argv()); }), EXIT_INTERRUPTED);
    EXPECT_EQ(fake::Stderr(), "interrupted; no package was written\n");
}

}  // namespace
