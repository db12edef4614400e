// The disk prompt inside DOS with standard input redirected from a file:
// its text and line end, the disk name by position, one prompt per
// character, and the end of the run when the input ends at a prompt.
#include <gtest/gtest.h>

#include "machines.h"
#include "scenario_support.h"

namespace {

using scenario::CrLf;
using scenario::DiskPrompt;
using Names = std::vector<std::string>;

struct PromptCase {
    const char* szName;
    const char* szDisks;  // the CmdDisk line of the second command; "" for none
    const char* szNeed;   // its needed files; A.DAT and B.DAT are carried, HERE.DAT lies beside the package
    const char* szKeys;   // standard input; null: redirected from the NUL device
    bool bTargetHasGone;  // GONE.DAT is under the target from the start
    int nStatus;
    int nPrompts;        // each reads the same disk name
    const char* szDisk;
};

class DiskPromptInDos : public scenario::OnEachMachine {};

TEST_P(DiskPromptInDos, PromptsByPositionAndStopsWhenInputEnds)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::vector<PromptCase> rows = {
        {"NameAtTheNeededFilesPosition", "CmdDisk=Disk 1,Disk 2,Disk 3", "HERE.DAT,GONE.DAT", "\r\n", false, 4, 2,
         "Disk 2"},
        {"LastNameBeyondTheEndOfTheList", "CmdDisk=Disk 1,Disk 2", "A.DAT,B.DAT,GONE.DAT", "\r\n", false, 4, 2,
         "Disk 2"},
        {"EmptyPiecesAreNoPositions", "CmdDisk=,Disk 1,,Disk 2,Disk 3", ",A.DAT,,GONE.DAT,", "\r\n", false, 4, 2,
         "Disk 2"},
        {"NoDiskNamesShowNull", "", "GONE.DAT", "\r\n", false, 4, 2, "(null)"},
        {"EachCharacterIsOneAttempt", "CmdDisk=Disk 1", "GONE.DAT", "ab\r\n", false, 4, 4, "Disk 1"},
        {"InputAtItsEndStopsAtTheFirstPrompt", "CmdDisk=Disk 1", "GONE.DAT", "", false, 4, 1, "Disk 1"},
        // DOSBox hands out zero bytes from NUL without end; NUL must still count as empty.
        {"InputFromNulStopsAtTheFirstPrompt", "CmdDisk=Disk 1", "GONE.DAT", nullptr, false, 4, 1, "Disk 1"},
        {"PresentFromTheStartNeedsNoPrompt", "CmdDisk=Disk 1", "A.DAT,HERE.DAT,GONE.DAT", "", true, 0, 0, ""},
    };

    // One DOS session: row n runs in C:\Pn with the target C:\Tn\; each of
    // its three commands appends a word to C:\Pn\LOG.TXT.
    dosbox::DosFolder c;
    std::vector<std::string> asLines;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PromptCase& row = rows[i];
        std::string sP = "P" + std::to_string(i), sT = "T" + std::to_string(i);
        std::string sLog = "C:\\" + sP + "\\LOG.TXT";
        std::vector<std::string> asScript = {"[files]", "F=A.DAT", "F=B.DAT", "[Command1]", "CmdLine=ECHO first>>" + sLog,
                                             "[Command2]"};
        if (row.szDisks[0] != '\0')
            asScript.push_back(row.szDisks);
        asScript.insert(asScript.end(), {std::string("CmdNeedFiles=") + row.szNeed, "CmdLine=ECHO second>>" + sLog,
                                         "[Command3]", "CmdLine=ECHO third>>" + sLog});
        std::string sPackage = scenario::MakePackage({{"A.DAT", "a"}, {"B.DAT", "b"}}, CrLf(asScript));
        scenario::WriteFiles(c, {{"KORMIDEX.EXE", sPackage}, {"HERE.DAT", "here"}, {"KEYS.TXT", row.szKeys ? row.szKeys : ""}}, sP);
        c.MakeDir(sT);
        if (row.bTargetHasGone)
            c.Write(sT + "/GONE.DAT", "gone");
        asLines.push_back("CD \\" + sP);
        scenario::AppendWithOutput(GetParam(), &asLines,
                                   "KORMIDEX -UC:\\" + sT + "\\ < " + (row.szKeys ? "KEYS.TXT" : "NUL"), sP + "/OUT.TXT");
        dosbox::AppendSaveErrorlevel(&asLines, "C:\\" + sP + "\\RC.TXT");
        asLines.push_back("CD \\");
    }
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    for (size_t i = 0; i < rows.size(); ++i) {
        const PromptCase& row = rows[i];
        SCOPED_TRACE(row.szName);
        std::string sP = "P" + std::to_string(i), sT = "T" + std::to_string(i);
        EXPECT_EQ(row.nStatus, dosbox::ReadErrorlevel(c, sP + "/RC.TXT"));
        std::string sPrompts;
        for (int n = 0; n < row.nPrompts; ++n)
            sPrompts += DiskPrompt(row.szDisk);
        // DOSBox's CLS clears through the BIOS and writes nothing to a redirected standard output.
        EXPECT_EQ(sPrompts, c.Read(sP + "/OUT.TXT")) << "the prompts, each ending in CR LF, and nothing else";
        std::string sLog = c.Exists(sP + "/LOG.TXT") ? c.Read(sP + "/LOG.TXT") : "";
        Names asLeft = c.List(sT);
        if (row.nStatus == 0) {
            EXPECT_EQ("first\r\nsecond\r\nthird\r\n", sLog);
        } else {
            EXPECT_EQ("first\r\n", sLog) << "no command after the one whose file is missing";
        }
        // The extracted A.DAT and B.DAT are removed; HERE.DAT, copied when it
        // was needed, and GONE.DAT, there from the start, stay.
        Names asExpected;
        if (std::string(row.szNeed).find("HERE.DAT") != std::string::npos)
            asExpected.push_back("HERE.DAT");
        if (row.bTargetHasGone)
            asExpected.insert(asExpected.begin(), "GONE.DAT");
        EXPECT_EQ(asExpected, asLeft);
    }
}

KORM_RUN_ON_EACH_MACHINE(DiskPromptInDos);

}  // namespace
