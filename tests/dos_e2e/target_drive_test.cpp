// The drive of the target inside DOS: a drive that does not exist is named
// as such on both machines; on FreeDOS, a floppy whose free clusters or
// root entries hold the files' bytes but not their directory entries is
// refused before anything is written, one that holds both exactly takes
// the install, and an empty drive is named as not ready.
#include <gtest/gtest.h>

#include "freedos_runner.h"
#include "machines.h"
#include "scenario_support.h"

namespace {

using Names = std::vector<std::string>;
using scenario::CrLf;

// A package of nFiles one-byte files whose one command leaves a mark on C:.
std::string OneByteFiles(int nFiles, const std::string& sMark)
{
    std::map<std::string, std::string> files;
    std::vector<std::string> asScript = {"[files]"};
    for (int i = 0; i < nFiles; ++i) {
        std::string sName = "F" + std::to_string(i) + ".DAT";
        files[sName] = "x";
        asScript.push_back("File=" + sName);
    }
    asScript.insert(asScript.end(), {"[Command1]", "CmdLine=ECHO ran>C:\\" + sMark});
    return scenario::MakePackage(files, CrLf(asScript));
}

class TargetDriveInDos : public scenario::OnEachMachine {};

TEST_P(TargetDriveInDos, MissingDriveIsRefusedBeforeAnythingIsDone)
{
    KORM_REQUIRE_MACHINE(GetParam());
    dosbox::DosFolder c;
    c.MakeDir("R0");
    c.Write("R0/KORMIDEX.EXE", OneByteFiles(2, "R0\\MARK.TXT"));
    std::vector<std::string> asLines = {"CD \\R0", "KORMIDEX -UQ:\\"};
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\R0\\RC.TXT");
    asLines.push_back("CD \\");
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;
    EXPECT_EQ(3, dosbox::ReadErrorlevel(c, "R0/RC.TXT"));
    EXPECT_EQ((Names{"KORMIDEX.EXE", "RC.TXT"}), c.List("R0")) << "a command ran or a file was left";
    // Standard error shows on FreeDOS's console only.
    if (GetParam() == scenario::Machine::Freedos) {
        EXPECT_NE(r.sConsole.find("target path \"Q:\\\" names drive Q:, which does not exist"), std::string::npos)
            << r.sConsole;
    }
}

KORM_RUN_ON_EACH_MACHINE(TargetDriveInDos);

TEST(TargetDriveInFreedos, EntriesMustFitTheFloppyAndAnEmptyDriveIsNotReady)
{
    KORM_REQUIRE_FREEDOS();
    // B: is a 1.44 MB floppy (2,847 clusters of 512 bytes, 224 root
    // entries) holding 219 one-byte files and one filler, which leave 44
    // clusters and 4 root entries free.
    dosbox::DosFolder b;
    for (int i = 0; i < 219; ++i)
        b.Write("U" + std::to_string(i) + ".TXT", "u");
    b.Write("FILLER.BIN", std::string((2847 - 44 - 219) * 512, 'f'));
    struct Row {
        const char* szName;
        int nFiles;
        const char* szTarget;
        int nStatus;
        const char* szShown;  // a piece of the one line, "" for none
    };
    const Row rows[] = {
        // 42 clusters of data and 3 for the 44 entries of B:\APP: 45 > 44.
        // (The console wraps the line after 80 characters.)
        {"entries_of_a_made_level_do_not_fit", 42, "B:\\APP", 14, "they need 23040 bytes, 22528"},
        {"more_files_than_free_root_entries", 5, "B:\\", 14, "the files need 5, 4 are free"},
        {"as_many_files_as_free_root_entries", 4, "B:\\", 0, ""},
        // 41 clusters of data and 3 for the 43 entries of B:\APP: all 44.
        {"files_and_entries_fill_the_floppy", 41, "B:\\APP", 0, ""},
        {"empty_drive", 1, "B:\\", 3, "target path \"B:\\\" names drive B:, which is not ready"},
    };
    dosbox::DosFolder c;
    freedos::FreedosOptions options;
    options.aMounts.push_back({'B', b.Path(), true});
    std::vector<std::string> asLines;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        std::string sN = std::to_string(i);
        c.MakeDir("R" + sN);
        c.Write("R" + sN + "/KORMIDEX.EXE", OneByteFiles(row.nFiles, "R" + sN + "\\MARK.TXT"));
        if (std::string(row.szName) == "empty_drive") {
            asLines.insert(asLines.end(), {"ECHO ::eject", "PAUSE"});
            options.aSteps = {freedos::WaitFor("::eject"), freedos::Eject('B'), freedos::Pause(3000),
                              freedos::Type("\r")};
        }
        asLines.insert(asLines.end(), {"CD \\R" + sN, "KORMIDEX -U" + std::string(row.szTarget)});
        dosbox::AppendSaveErrorlevel(&asLines, "C:\\R" + sN + "\\RC.TXT");
        asLines.push_back("CD \\");
    }
    // What the disk prompt's runs never need: DOS's question on an empty drive.
    options.asStopOn = {"Abort, Retry"};
    freedos::FreedosResult r = freedos::RunFreedosBatch(c, asLines, options);
    ASSERT_TRUE(r.bFinished) << r.Diagnosis();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.szName);
        std::string sN = std::to_string(i);
        EXPECT_EQ(row.nStatus, dosbox::ReadErrorlevel(c, "R" + sN + "/RC.TXT")) << r.Diagnosis();
        EXPECT_EQ(row.nStatus == 0, c.Exists("R" + sN + "/MARK.TXT")) << "the command ran, or did not run, wrongly";
        if (*row.szShown != '\0') {
            EXPECT_NE(r.sConsole.find(row.szShown), std::string::npos) << r.sConsole;
        }
    }
    // Whatever the rows did, the floppy holds what it held: nothing written
    // by a refused install, everything of a finished one removed.
    Names expected;
    for (int i = 0; i < 219; ++i)
        expected.push_back("U" + std::to_string(i) + ".TXT");
    expected.push_back("FILLER.BIN");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, b.List());
}

}  // namespace
