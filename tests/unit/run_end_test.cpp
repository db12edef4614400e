// How a whole installation leaves the user once its commands have run or
// were stopped: on the drive and in the directories where they started,
// also after a command's CD or drive change and after a break, so that the
// levels the run made can be removed; and a needed file that cannot be
// written ends the run as a failed write, not as a missing disk.
#include <functional>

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

using Lines = std::vector<std::string>;

const char kInterrupted[] = "interrupted; the files extracted so far were removed\n";

class RunEndTest : public FakeTest {
protected:
    // The user is in A:\INST\ on drive A:, with C:\WORK\ current on C: and
    // D:\TOOLS\ on D:.
    static void PlaceUser()
    {
        fake::AddDirectory("A:\\INST\\SUB\\");
        fake::AddDirectory("C:\\WORK\\");
        fake::AddDirectory("D:\\TOOLS\\");
        EXPECT_TRUE(fake::ChangeDirectory("A:\\INST\\") && fake::ChangeDirectory("C:\\WORK\\")
                    && fake::ChangeDirectory("D:\\TOOLS\\"));
        fake::SetDrive(0);
    }

    static int Run(const std::string& sTarget)
    {
        Argv argv({"PACK.EXE", "-U" + sTarget});
        return fake::RunProgram([&] { return RunInstaller(argv.argc(), argv.argv()); });
    }
};

TEST_F(RunEndTest, UserEndsOnTheEntryDriveInTheDirectoriesOfTheStart)
{
    const struct {
        const char* szName;
        std::string sTarget;
        std::vector<std::string> commands;
        std::function<void()> fnFault;  // a break or a broken line; null for none
        int nStatus;
        std::string sMadeLevel;         // made by the run, gone at the end
    } cases[] = {
        {"cd_into_the_made_target_on_the_target_drive", "C:\\APP", {"CD \\APP"}, nullptr, EXIT_DONE,
         "C:\\APP\\"},
        {"cd_into_the_made_level_below_a_made_one", "C:\\APP\\DEEP", {"CD \\APP\\DEEP"}, nullptr, EXIT_DONE,
         "C:\\APP\\"},
        {"cd_on_the_entry_drive_from_a_command", "C:\\APP", {"CD A:\\INST\\SUB"}, nullptr, EXIT_DONE,
         "C:\\APP\\"},
        {"cd_into_the_made_target_on_the_entry_drive", ".\\NEW", {"CD NEW"}, nullptr, EXIT_DONE,
         "A:\\INST\\NEW\\"},
        {"drive_change_of_the_last_command", ".\\NEW", {"CD NEW", "D:"}, nullptr, EXIT_DONE,
         "A:\\INST\\NEW\\"},
        {"command_ended_by_a_break_after_a_cd", "C:\\APP", {"CD \\APP", "RUN"},
         [] {
             fake::SetSystemResult(
                 [](const std::string& sLine) { return sLine == "RUN" ? plat::SYSTEM_BROKEN : plat::SYSTEM_RAN; });
         },
         EXIT_INTERRUPTED, "C:\\APP\\"},
        {"break_reported_by_the_drive_change_itself", "C:\\APP", {"CD \\APP", "RUN"},
         [] {
             // The second "C:" took effect, then reported the break: nothing switches back.
             int nSeen = 0;
             fake::SetSystemResult([nSeen](const std::string& sLine) mutable {
                 return sLine == "C:" && ++nSeen == 2 ? plat::SYSTEM_BROKEN : plat::SYSTEM_RAN;
             });
         },
         EXIT_INTERRUPTED, "C:\\APP\\"},
        {"break_before_the_change_back", "C:\\APP", {"CD \\APP"},
         [] { fake::BreakAt(fake::OP_SYSTEM, 4); },  // cls, C:, CD \APP, then A:
         EXIT_INTERRUPTED, "C:\\APP\\"},
        {"break_at_the_disk_prompt_after_a_cd", "C:\\APP", {"CD \\APP", "needs MISSING.DAT"},
         [] { fake::BreakAt(fake::OP_GETCHAR, 1); }, EXIT_INTERRUPTED, "C:\\APP\\"},
        {"break_while_the_directories_are_set_back", "C:\\APP", {"CD \\APP"},
         [] { fake::BreakAt(fake::OP_CHDIR, 1); }, EXIT_INTERRUPTED, "C:\\APP\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        PlaceUser();
        std::vector<MYEXEDATA> cmds;
        for (const std::string& s : c.commands)
            cmds.push_back(s.compare(0, 6, "needs ") == 0 ? CommandRecord("Disk 2", s.substr(6), "AFTER")
                                                           : CommandRecord("", "", s));
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", Pattern(300, 3)}}, cmds));
        if (c.fnFault)
            c.fnFault();

        EXPECT_EQ(Run(c.sTarget), c.nStatus) << fake::Stderr();
        EXPECT_EQ(fake::Stderr(), c.nStatus == EXIT_INTERRUPTED ? kInterrupted : "");
        EXPECT_EQ(fake::Drive(), 0) << "the user was left on another drive";
        EXPECT_EQ(fake::CurrentDirectory(0), "A:\\INST\\");
        EXPECT_EQ(fake::CurrentDirectory(2), "C:\\WORK\\");
        EXPECT_EQ(fake::CurrentDirectory(3), "D:\\TOOLS\\") << "a drive the commands left alone was changed";
        EXPECT_FALSE(fake::HasDirectory(c.sMadeLevel)) << "a level the run made stays";
        EXPECT_FALSE(fake::HasFile(c.sMadeLevel + "A.DAT"));
        EXPECT_EQ(fake::Directories(), (Lines{"A:\\INST\\", "A:\\INST\\SUB\\", "C:\\WORK\\", "D:\\TOOLS\\"}));
        FinishRow();
    }
}

TEST_F(RunEndTest, NeededFileThatCannotBeWrittenIsAFailedWrite)
{
    const struct {
        const char* szName;
        std::function<void()> fnFault;
    } cases[] = {
        // A.DAT (300 bytes) fits; the 40,000 bytes of NEED.DAT do not.
        {"disk_full_in_the_first_chunk", [] { fake::SetDiskSpace(1000); }},
        {"disk_full_in_the_second_chunk", [] { fake::SetDiskSpace(300 + 32768 + 100); }},
        {"write_fails", [] { fake::FailCall(fake::OP_WRITE, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        PlaceUser();
        fake::PutFile("A:\\INST\\NEED.DAT", Pattern(40000, 5));
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", Pattern(300, 3)}},
                                             {CommandRecord("Disk 2", "NEED.DAT", "RUN"), CommandRecord("", "", "LATER")}));
        fake::SetStdin("\n\n");
        c.fnFault();

        EXPECT_EQ(Run("C:\\APP"), EXIT_IO_ERROR);
        EXPECT_EQ(fake::Stderr(), "cannot write \"C:\\APP\\NEED.DAT\"\n");
        EXPECT_EQ(fake::Stdout(), "") << "asked for a disk although the disk was there";
        EXPECT_EQ(fake::CallCount(fake::OP_GETCHAR), 0);
        EXPECT_EQ(fake::SystemLines(), (Lines{"cls"})) << "a command ran after the failed copy";
        EXPECT_FALSE(fake::HasFile("C:\\APP\\NEED.DAT")) << "a cut copy stays";
        EXPECT_FALSE(fake::HasFile("C:\\APP\\A.DAT"));
        EXPECT_FALSE(fake::HasDirectory("C:\\APP\\"));
        EXPECT_TRUE(fake::FileBytes("A:\\INST\\NEED.DAT") == Pattern(40000, 5));
        FinishRow();
    }
}

TEST_F(RunEndTest, SourceThatCannotBeReadIsStillAskedFor)
{
    // A read that fails is the disk's fault: the prompt asks for it again.
    PlaceUser();
    fake::PutFile("A:\\INST\\NEED.DAT", Pattern(40000, 5));
    fake::SetReadRule("A:\\INST\\NEED.DAT", [](uint32_t, uint16_t) { return -1; });
    fake::PutFile(kPackage,
                  BuildPackage(StubBytes(100), {{"A.DAT", "a"}}, {CommandRecord("Disk 2", "NEED.DAT", "RUN")}));
    EXPECT_EQ(Run("C:\\APP"), EXIT_INPUT_ENDED);
    EXPECT_EQ(fake::Stdout(), "Insert disk: Disk 2 and press Enter.\n");
    EXPECT_FALSE(fake::HasDirectory("C:\\APP\\"));
}

}  // namespace
