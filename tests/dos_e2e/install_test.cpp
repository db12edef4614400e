// Installations inside DOS: a package on floppy A: installed to C:\SETUP\,
// files larger than one 64 KiB segment, and commands whose own output or
// failure comes from the command interpreter.
#include <gtest/gtest.h>

#include "machines.h"
#include "scenario_support.h"

namespace {

using scenario::CrLf;
using Names = std::vector<std::string>;

// The batch saves ERRORLEVEL after the installer in RC.TXT.
const char* const kRc = "C:\\RC.TXT";

class InstallInDos : public scenario::OnEachMachine {};

TEST_P(InstallInDos, FromFloppyAToCSetup)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sApp = "the application\r\n";
    const std::string sNeed1 = scenario::RandomBytes(40000, 2);
    const std::string sNeed2 = "second needed file\r\n";
    // Each command records the current directory of the current drive; the
    // second one can only start when its needed file came from A:, so A:
    // was current again after the first command.
    const std::string sPackage = scenario::MakePackage(
        {{"APP.TXT", sApp}}, CrLf({
                                 "[files]",
                                 "File1=APP.TXT",
                                 "[Command1]",
                                 "CmdDisk=Disk 1",
                                 "CmdNeedFiles=NEED1.DAT",
                                 "CmdLine=CD > C:\\CMD1.TXT",
                                 "[Command2]",
                                 "CmdDisk=Disk 1",
                                 "CmdNeedFiles=NEED2.DAT",
                                 "CmdLine=CD > C:\\CMD2.TXT",
                                 "[Command3]",
                                 "CmdLine=COPY APP.TXT C:\\KEEP\\APP.TXT > NUL",
                             }));

    dosbox::DosFolder a;
    a.Write("KORMIDEX.EXE", sPackage);
    a.Write("NEED1.DAT", sNeed1);
    a.Write("NEED2.DAT", sNeed2);
    dosbox::DosFolder c;
    c.MakeDir("SETUP");
    c.MakeDir("KEEP");
    c.Write("NOKEYS.TXT", "");  // a prompt, if one came, would end the run (status 4) instead of waiting
    std::vector<std::string> asLines = {
        "CD \\SETUP",  // the current directory of C:, where the commands run
        "A:",
    };
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX -UC:\\SETUP\\ < C:\\NOKEYS.TXT", "OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, kRc);
    asLines.push_back("CD > C:\\AFTER.TXT");
    asLines.push_back("C:");
    asLines.push_back("CD \\");  // the runner writes its end mark in the current directory
    dosbox::DosboxOptions options;
    options.aMounts.push_back({'A', a.Path(), true});
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines, options);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "RC.TXT"));
    EXPECT_EQ("", c.Read("OUT.TXT")) << "no disk prompt";
    EXPECT_EQ("C:\\SETUP\r\n", c.Read("CMD1.TXT")) << "the first command ran on C:";
    EXPECT_EQ("C:\\SETUP\r\n", c.Exists("CMD2.TXT") ? c.Read("CMD2.TXT") : "")
        << "the second command ran on C:, after its needed file came from A:";
    EXPECT_EQ("A:\\\r\n", c.Read("AFTER.TXT")) << "A: is current again when the installer has ended";
    EXPECT_EQ(sApp, c.Exists("KEEP/APP.TXT") ? c.Read("KEEP/APP.TXT") : "")
        << "the extracted file was there while the commands ran";
    // Clean-up: the extracted file is gone, the copied needed files stay.
    EXPECT_EQ((Names{"NEED1.DAT", "NEED2.DAT"}), c.List("SETUP"));
    EXPECT_TRUE(sNeed1 == c.Read("SETUP/NEED1.DAT")) << "NEED1.DAT copied whole";
    EXPECT_EQ(sNeed2, c.Read("SETUP/NEED2.DAT"));
    EXPECT_EQ((Names{"KORMIDEX.EXE", "NEED1.DAT", "NEED2.DAT"}), a.List()) << "nothing written to A:";
}

TEST_P(InstallInDos, FilesAboveOneSegmentArriveWhole)
{
    KORM_REQUIRE_MACHINE(GetParam());
    // Chunk and segment boundaries: one byte past a chunk, exactly two
    // chunks, and files that pass 65,536 bytes.
    const std::map<std::string, std::string> files = {
        {"B32769.BIN", scenario::RandomBytes(32769, 3)},
        {"B65536.BIN", scenario::RandomBytes(65536, 4)},
        {"B70000.BIN", scenario::RandomBytes(70000, 5)},
        {"B100000.BIN", scenario::RandomBytes(100000, 6)},
    };
    std::vector<std::string> asScript = {"[files]"};
    for (const auto& file : files)
        asScript.push_back("F=" + file.first);
    for (const auto& file : files)
        asScript.insert(asScript.end(),
                        {"[Command]", "CmdLine=COPY C:\\SETUP\\" + file.first + " C:\\KEEP\\" + file.first});
    const std::string sPackage = scenario::MakePackage(files, CrLf(asScript));

    dosbox::DosFolder c;
    c.MakeDir("SETUP");
    c.MakeDir("KEEP");
    c.Write("KORMIDEX.EXE", sPackage);
    std::vector<std::string> asLines;
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX -UC:\\SETUP\\", "OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, kRc);
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "RC.TXT"));
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        ASSERT_TRUE(c.Exists("KEEP/" + file.first));
        std::string sCopy = c.Read("KEEP/" + file.first);
        EXPECT_EQ(file.second.size(), sCopy.size());
        EXPECT_TRUE(file.second == sCopy) << "extracted bytes differ";
    }
    EXPECT_EQ(Names{}, c.List("SETUP")) << "every extracted file removed";
}

TEST_P(InstallInDos, InterpreterOutputAndUnknownCommandsDoNotStopTheRun)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sPackage = scenario::MakePackage({{"APP.TXT", "app"}}, CrLf({
                                                           "[files]",
                                                           "File1=APP.TXT",
                                                           "[Command1]",
                                                           "CmdLine=cls",
                                                           "[Command2]",
                                                           "CmdLine=NOSUCHCM",
                                                           "[Command3]",
                                                           "CmdLine=DIR C:\\SETUP",
                                                           "[Command4]",
                                                           "CmdLine=ECHO last>C:\\LAST.TXT",
                                                       }));
    dosbox::DosFolder c;
    c.MakeDir("SETUP");
    c.Write("KORMIDEX.EXE", sPackage);
    std::vector<std::string> asLines;
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX -UC:\\SETUP\\", "OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, kRc);
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "RC.TXT"));
    EXPECT_EQ("last\r\n", c.Exists("LAST.TXT") ? c.Read("LAST.TXT") : "") << "the last command ran";
    // The interpreter's own output reached the installer's standard output.
    std::string sOut = c.Read("OUT.TXT");
    // DOSBox's shell reports "Illegal command: NOSUCHCM." there, on standard
    // output; FreeCOM reports it on standard error, which is the console.
    const std::string& sReport = GetParam() == scenario::Machine::Dosbox ? sOut : r.sConsole;
    EXPECT_NE(std::string::npos, sReport.find("NOSUCHCM")) << sReport;
    EXPECT_NE(std::string::npos, sOut.find("APP      TXT")) << "DIR listed the extracted file:\n" << sOut;
    EXPECT_EQ(Names{}, c.List("SETUP"));
}

KORM_RUN_ON_EACH_MACHINE(InstallInDos);

}  // namespace
