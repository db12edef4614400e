// A break at each phase of an installation: the whole program runs, the
// break arrives just before a chosen backend call (as a signal or Ctrl-C
// would between two steps), and what the run created must be gone, the
// user's files untouched, one line printed and the status 11.
#include <algorithm>

#include "MAINUNIT/command_line.h"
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
        {"looking_for_taken_names", fake::OP_FINDEXISTING, 1, false},
        {"inside_the_first_file", fake::OP_WRITE, 2, false},
        {"inside_the_second_file", fake::OP_WRITE, 3, false},
        {"at_the_disk_prompt", fake::OP_GETCHAR, 1, false},
        {"inside_the_needed_file_copy", fake::OP_WRITE, 4, false},
        {"at_the_drive_change_before_the_command", fake::OP_SYSTEM, 2, true},
        {"at_the_command", fake::OP_SYSTEM, 3, true},
        {"during_the_final_clean_up", fake::OP_REMOVE, 1, true},
        {"removing_the_made_levels", fake::OP_RMDIR, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        const std::vector<std::string> dirsBefore = fake::Directories();
        fake::BreakAt(c.op, c.nNth);

        EXPECT_EQ(Run(), EXIT_INTERRUPTED);
        EXPECT_EQ(fake::Stderr(), kInterrupted);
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
