// Where the user stands once an installation has ended inside DOS: a
// command that changes into the target directory the run made (DOS keeps a
// drive's current directory for the whole machine, and cannot remove it)
// leaves neither that directory behind nor the user in it.
#include <gtest/gtest.h>

#include "machines.h"
#include "scenario_support.h"

namespace {

using scenario::CrLf;

class EntryDrivesInDos : public scenario::OnEachMachine {};

TEST_P(EntryDrivesInDos, CdIntoTheMadeTargetIsSetBackAndTheTargetRemoved)
{
    KORM_REQUIRE_MACHINE(GetParam());
    dosbox::DosFolder a;
    a.Write("KORMIDEX.EXE",
            scenario::MakePackage({{"A.TXT", "carried\r\n"}},
                                  CrLf({"[files]", "F1=A.TXT", "[Command1]", "CmdLine=CD \\APP", "[Command2]",
                                        "CmdLine=CD > C:\\R\\INCMD.TXT"})));
    dosbox::DosFolder c;
    c.MakeDir("R");
    c.Write("R/MARK.TXT", "");
    c.Write("R/NOKEYS.TXT", "");  // a prompt, if one came, would end the run instead of waiting
    std::vector<std::string> asLines = {
        "CD \\R",  // the current directory of C: while the user works on A:
        "A:",
    };
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX -UC:\\APP < C:\\R\\NOKEYS.TXT", "R/OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\R\\RC.TXT");
    asLines.push_back("CD > C:\\R\\AFTER.TXT");
    // C:MARK.TXT is looked up in the current directory of C:.
    asLines.push_back("IF EXIST C:MARK.TXT ECHO back>>C:\\R\\WHERE.TXT");
    asLines.push_back("C:");
    asLines.push_back("CD \\");
    dosbox::DosboxOptions options;
    options.aMounts.push_back({'A', a.Path(), true});
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines, options);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "R/RC.TXT"));
    EXPECT_EQ("", c.Read("R/OUT.TXT")) << "no disk prompt";
    EXPECT_EQ("C:\\APP\r\n", c.Exists("R/INCMD.TXT") ? c.Read("R/INCMD.TXT") : "")
        << "the second command did not run inside C:\\APP";
    EXPECT_FALSE(c.Exists("APP")) << "the target the run made stays";
    EXPECT_EQ("A:\\\r\n", c.Read("R/AFTER.TXT")) << "A: is not current, or not at its root";
    EXPECT_EQ("back\r\n", c.Exists("R/WHERE.TXT") ? c.Read("R/WHERE.TXT") : "")
        << "C:'s current directory is not C:\\R again";
}

KORM_RUN_ON_EACH_MACHINE(EntryDrivesInDos);

}  // namespace
