// The clean-up at the end of an installation: it removes what the run made
// where the run made it, and says so, with a status of its own, when some of
// that cannot be removed (a read-only medium, a drive that fails).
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
using unit::StubBytes;

class CleanUpTest : public FakeTest {
protected:
    static void Prepare(const char* szCommand = "RUN")
    {
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "aaa"}, {"B.DAT", "bbb"}},
                                             {CommandRecord("", "", szCommand)}));
    }

    static int Run(const char* szTarget)
    {
        Argv argv({"PACK.EXE", szTarget});
        return fake::RunProgram([&] { return RunInstaller(argv.argc(), argv.argv()); });
    }
};

TEST_F(CleanUpTest, RemovalThatFailsIsNamedAndGivesItsStatus)
{
    const struct {
        const char* szName;
        fake::Op op;
        int nNth;                  // this call of op fails, and every later one
        std::vector<std::string> left;  // what the run made that stays (the line names the first)
        const char* szLine;
    } cases[] = {
        {"last_file_read_only", fake::OP_REMOVEIN, 1, {"C:\\NEW\\B.DAT"},
         "cannot remove \"C:\\NEW\\B.DAT\", which this run made; it stays\n"},
        {"medium_gone_for_every_file", fake::OP_REMOVEIN, 1, {"C:\\NEW\\A.DAT", "C:\\NEW\\B.DAT"},
         "cannot remove \"C:\\NEW\\B.DAT\", which this run made; it stays\n"},
        {"made_level_fails", fake::OP_RMDIRIN, 1, {},
         "cannot remove \"C:\\NEW\", which this run made; it stays\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::FailCall(c.op, c.nNth, c.left.size() != 1);

        EXPECT_EQ(Run("-UC:\\NEW"), EXIT_LEFT_BEHIND);
        EXPECT_EQ(fake::Stderr(), c.szLine);
        for (const std::string& sLeft : c.left)
            EXPECT_TRUE(fake::HasFile(sLeft)) << sLeft;
        EXPECT_TRUE(fake::HasDirectory("C:\\NEW\\"));
        FinishRow();
    }
}

TEST_F(CleanUpTest, LevelsThatHoldTheCommandsFilesStayQuietly)
{
    // A level the commands filled is no failure of the clean-up.
    Prepare();
    fake::OnSystem([](const std::string& sLine) {
        if (sLine == "RUN")
            fake::PutFile("C:\\NEW\\DEEP\\MADE.TXT", "by the command");
    });

    EXPECT_EQ(Run("-UC:\\NEW\\DEEP"), EXIT_DONE);
    EXPECT_EQ(fake::Stderr(), "");
    EXPECT_EQ(fake::Directories(), (std::vector<std::string>{"C:\\NEW\\", "C:\\NEW\\DEEP\\"}));
    EXPECT_FALSE(fake::HasFile("C:\\NEW\\DEEP\\A.DAT"));
}

TEST_F(CleanUpTest, FailedRunKeepsItsStatusAndAddsTheLine)
{
    // The first failure decides the status; the clean-up's line follows it.
    Prepare();
    fake::FailCall(fake::OP_REMOVEIN, 1, true);
    fake::SetSystemResult([](const std::string&) { return plat::SYSTEM_NO_COMSPEC; });

    EXPECT_EQ(Run("-UC:\\NEW"), EXIT_NO_INTERPRETER);
    EXPECT_EQ(fake::Stderr(),
              "cannot start the command interpreter: COMSPEC is not set; no further command was run\n"
              "cannot remove \"C:\\NEW\\B.DAT\", which this run made; it stays\n");
}

TEST_F(CleanUpTest, MovedTargetIsCleanedWhereItWentAndTheOldPathIsLeftAlone)
{
    // A command moves the target away and makes a directory of that name
    // holding files of the same names: those are not the run's.
    Prepare();
    fake::AddDirectory("C:\\ELSE\\");
    fake::OnSystem([](const std::string& sLine) {
        if (sLine != "RUN")
            return;
        fake::MoveDirectory("C:\\NEW\\DEEP", "C:\\ELSE\\MOVED");
        fake::AddDirectory("C:\\NEW\\DEEP\\");
        fake::PutFile("C:\\NEW\\DEEP\\A.DAT", "another A");
        fake::PutFile("C:\\NEW\\DEEP\\B.DAT", "another B");
    });

    EXPECT_EQ(Run("-UC:\\NEW\\DEEP"), EXIT_DONE);
    EXPECT_EQ(fake::Stderr(), "");
    EXPECT_EQ(fake::FileBytes("C:\\NEW\\DEEP\\A.DAT"), "another A");
    EXPECT_EQ(fake::FileBytes("C:\\NEW\\DEEP\\B.DAT"), "another B");
    EXPECT_FALSE(fake::HasFile("C:\\ELSE\\MOVED\\A.DAT"));
    EXPECT_FALSE(fake::HasFile("C:\\ELSE\\MOVED\\B.DAT"));
    EXPECT_TRUE(fake::HasDirectory("C:\\NEW\\DEEP\\")) << "the other directory is not the run's";
    EXPECT_TRUE(fake::HasDirectory("C:\\ELSE\\MOVED\\")) << "the moved level holds the entries, not its old path";
}

}  // namespace
