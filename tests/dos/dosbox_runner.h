// Runs DOS programs in a headless DOSBox for tests.
//
//   #include "dosbox_runner.h"
//
//   TEST(MyScenario, Runs) {
//       KORM_REQUIRE_DOSBOX();            // skip (or, with CI set, fail) without DOSBox
//       dosbox::DosFolder c;              // fresh temp folder, mounted as C:, removed afterwards
//       c.CopyIn(KORM_PACK_EXE, "pack.exe");
//       c.Write("SETUP.INI", "[files]\r\nF=A.TXT\r\n");
//       std::vector<std::string> lines = {"PACK -PSETUP.INI > OUT.TXT"};
//       dosbox::AppendSaveErrorlevel(&lines, "RC.TXT");
//       dosbox::DosboxResult r = dosbox::RunDosBatch(c, lines);
//       ASSERT_TRUE(r.bFinished) << r.sLog;
//       EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "RC.TXT"));
//       EXPECT_EQ("", c.Read("OUT.TXT"));
//   }
//
// The lines become a batch file that runs with C: current and C:\ as the
// current directory (started with CALL, which DOSBox needs for control to
// come back), then DOSBox exits. Every run is bounded by `timeout`.
// DOSBox's own exit status is always 0, so results travel in files:
// redirect a program's output (PROG > OUT.TXT, only handle 1 can be
// redirected; handle 2 goes to the screen), feed its input (PROG < IN.TXT)
// and save ERRORLEVEL with AppendSaveErrorlevel right after the program.
// In DOSBox `IF <false> cmd > FILE` still creates or truncates FILE, hence
// the >> in the saved lines. Files created inside DOS appear in upper case
// on the host; DosFolder::Read and Exists ignore case. Prepare every file
// before the run: DOSBox may not see host changes made while it runs.
// Further drives: DosboxOptions::aMounts (a floppy with bFloppy = true).
// Set KORM_KEEP_DOS_FOLDERS=1 to keep the temp folders for a look.
#ifndef TESTS_DOS_DOSBOX_RUNNER_H
#define TESTS_DOS_DOSBOX_RUNNER_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/require.h"

namespace dosbox {

// Why DOSBox cannot run here ("" when it can).
std::string UnavailableReason();

// A fresh, empty host folder under the temp directory, removed on destruction.
class DosFolder {
public:
    DosFolder();
    ~DosFolder();
    DosFolder(const DosFolder&) = delete;
    DosFolder& operator=(const DosFolder&) = delete;

    const std::string& Path() const { return m_sPath; }
    // Writes bytes as they are (give CR LF line ends for DOS text).
    void Write(const std::string& sName, const std::string& sBytes) const;
    void CopyIn(const std::string& sHostFile, const std::string& sName) const;
    void MakeDir(const std::string& sName) const;
    // Contents of a file; names are matched without regard to case.
    // Fails the current test and returns "" when it is missing.
    std::string Read(const std::string& sName) const;
    bool Exists(const std::string& sName) const;
    // Names of the entries (relative path sName, "" for the top), sorted.
    std::vector<std::string> List(const std::string& sDir = "") const;
    // Host path of sName ("SUB/FILE.TXT"), each piece matched without regard to case.
    std::string HostPath(const std::string& sName) const;

private:
    std::string m_sPath;
};

struct DosMount {
    char chDrive;          // 'D', 'A', ...
    std::string sHostDir;  // e.g. the Path() of another DosFolder
    bool bFloppy = false;  // mount as a floppy drive (-t floppy)
    int nFreeSize = 0;     // free space DOSBox reports: MB (floppy: KB); 0 = its default
};

struct DosboxOptions {
    int nTimeoutSeconds = 60;
    std::vector<DosMount> aMounts;
};

struct DosboxResult {
    bool bFinished = false;  // the batch ran to its last line and DOSBox exited
    bool bTimedOut = false;  // DOSBox was killed at the timeout
    std::string sLog;        // what DOSBox itself printed on the host
};

// Runs asLines as a batch in DOSBox with folder c as C:. The runner's own
// files (KRUN.BAT, KDONE.TXT) are removed from c afterwards.
DosboxResult RunDosBatch(const DosFolder& c, const std::vector<std::string>& asLines,
                         const DosboxOptions& options = DosboxOptions());

// The top of the errorlevel ladder when none is given: the program's
// statuses end at 16, with room for a few more.
const int kErrorlevelLadderTop = 20;
// What ReadErrorlevel gives for a level above the ladder's top.
const int kAboveLadder = -2;

// Appends the lines that store the current ERRORLEVEL in the file sName:
// a level from 0 to nTop (at most 255) as a decimal number, a higher one as
// "nTop+1 OR MORE". One batch line per level up to nTop. ReadErrorlevel
// gives the level back, kAboveLadder above the top, -1 if absent.
void AppendSaveErrorlevel(std::vector<std::string>* pLines, const std::string& sName,
                          int nTop = kErrorlevelLadderTop);
int ReadErrorlevel(const DosFolder& c, const std::string& sName);

}  // namespace dosbox

// Skips the test when DOSBox is missing; in CI (CI set) that is a failure.
#define KORM_REQUIRE_DOSBOX() KORM_REQUIRE("DOSBox", ::dosbox::UnavailableReason())

#endif
