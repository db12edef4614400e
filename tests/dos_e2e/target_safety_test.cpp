// The user's files inside DOS: a command's CD cannot move the clean-up onto
// them, a file already in the target stops the installation before
// anything is written, and a target typed without a final backslash is a
// directory, made when missing and removed again when empty.
#include <gtest/gtest.h>

#include "machines.h"
#include "scenario_support.h"

namespace {

using scenario::CrLf;
using Names = std::vector<std::string>;

class TargetSafetyInDos : public scenario::OnEachMachine {};

TEST_P(TargetSafetyInDos, UserFilesStayWhateverTheCommandsDo)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sUser = "the user's readme\r\n";
    const std::string sCarried = "the carried readme\r\n";

    dosbox::DosFolder c;
    std::vector<std::string> asLines;
    // R0: default target .\, the first command changes into SUB, where the
    // user has a file of the carried name.
    c.MakeDir("R0");
    c.Write("R0/KORMIDEX.EXE",
            scenario::MakePackage({{"README.TXT", sCarried}},
                                  CrLf({"[files]", "F1=README.TXT", "[Command1]", "CmdLine=CD SUB",
                                        "[Command2]", "CmdLine=ECHO ran>C:\\R0\\MARK.TXT"})));
    c.MakeDir("R0/SUB");
    c.Write("R0/SUB/README.TXT", sUser);
    asLines.push_back("CD \\R0");
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX", "R0/OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\R0\\RC.TXT");
    asLines.push_back("CD \\");

    // R1: the user's README.TXT is in the target already.
    c.MakeDir("R1");
    c.Write("R1/KORMIDEX.EXE",
            scenario::MakePackage({{"A.TXT", "a"}, {"README.TXT", sCarried}},
                                  CrLf({"[files]", "F1=A.TXT", "F2=README.TXT", "[Command1]",
                                        "CmdLine=ECHO ran>C:\\R1\\MARK.TXT"})));
    c.Write("R1/README.TXT", sUser);
    asLines.push_back("CD \\R1");
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX", "R1/OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\R1\\RC.TXT");
    asLines.push_back("CD \\");

    // R2: -UC:\NEW\DEEP names a directory of two missing levels.
    c.MakeDir("R2");
    c.Write("R2/KORMIDEX.EXE",
            scenario::MakePackage({{"A.TXT", sCarried}},
                                  CrLf({"[files]", "F1=A.TXT", "[Command1]",
                                        "CmdLine=COPY C:\\NEW\\DEEP\\A.TXT C:\\R2\\SEEN.TXT"})));
    asLines.push_back("CD \\R2");
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX -UC:\\NEW\\DEEP", "R2/OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\R2\\RC.TXT");
    asLines.push_back("C:");
    asLines.push_back("CD \\");

    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "R0/RC.TXT"));
    EXPECT_EQ(sUser, c.Read("R0/SUB/README.TXT")) << "the user's file in SUB was touched";
    EXPECT_EQ((Names{"README.TXT"}), c.List("R0/SUB"));
    EXPECT_FALSE(c.Exists("R0/README.TXT")) << "the carried file was left behind";
    EXPECT_TRUE(c.Exists("R0/MARK.TXT")) << "the second command did not run";

    EXPECT_EQ(15, dosbox::ReadErrorlevel(c, "R1/RC.TXT"));
    EXPECT_EQ(sUser, c.Read("R1/README.TXT"));
    EXPECT_FALSE(c.Exists("R1/A.TXT")) << "a file was extracted before the check";
    EXPECT_FALSE(c.Exists("R1/MARK.TXT")) << "a command ran";
    EXPECT_EQ("", c.Read("R1/OUT.TXT"));

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "R2/RC.TXT"));
    EXPECT_EQ(sCarried, c.Exists("R2/SEEN.TXT") ? c.Read("R2/SEEN.TXT") : "")
        << "A.TXT was not in C:\\NEW\\DEEP\\ while the command ran";
    EXPECT_FALSE(c.Exists("NEW")) << "the levels made were not removed";
}

KORM_RUN_ON_EACH_MACHINE(TargetSafetyInDos);

}  // namespace
