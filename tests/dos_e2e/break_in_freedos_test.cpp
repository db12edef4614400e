// Ctrl-C and Ctrl-Break pressed on the keyboard of a real DOS kernel while
// the installer works: in the middle of a large extraction and at the disk
// prompt, with BREAK=OFF (DOS's default: DOS looks for a break only on
// character I/O) and BREAK=ON in CONFIG.SYS. FreeDOS only: DOSBox has no
// keyboard to press them on here.
#include <gtest/gtest.h>

#include <sstream>

#include "freedos_runner.h"
#include "scenario_support.h"

namespace {

using Names = std::vector<std::string>;
using scenario::CrLf;

enum class Moment { Extracting, AtThePrompt };

struct BreakCase {
    const char* szName;
    freedos::Step key;
    Moment moment;
};

const char* const kInterrupted = "interrupted; the files extracted so far were removed";

// The console lines between the markers of run n, without empty lines.
Names RunLines(const std::string& sConsole, size_t n)
{
    std::string sStart = "::run " + std::to_string(n) + ".\n", sEnd = "::done " + std::to_string(n) + ".\n";
    size_t nFrom = sConsole.find(sStart);
    size_t nTo = nFrom == std::string::npos ? nFrom : sConsole.find(sEnd, nFrom);
    Names asLines;
    if (nTo == std::string::npos)
        return asLines;
    std::istringstream in(sConsole.substr(nFrom + sStart.size(), nTo - nFrom - sStart.size()));
    for (std::string sLine; std::getline(in, sLine);) {
        sLine.erase(sLine.find_last_not_of(' ') + 1);
        if (!sLine.empty())
            asLines.push_back(sLine);
    }
    return asLines;
}

TEST(BreakInFreedos, EndsWithStatus11AndRemovesWhatTheRunExtracted)
{
    KORM_REQUIRE_FREEDOS();
    const std::vector<BreakCase> rows = {
        {"CtrlCWhileExtracting", freedos::CtrlC(), Moment::Extracting},
        {"CtrlBreakWhileExtracting", freedos::CtrlBreak(), Moment::Extracting},
        {"CtrlCAtThePrompt", freedos::CtrlC(), Moment::AtThePrompt},
        {"CtrlBreakAtThePrompt", freedos::CtrlBreak(), Moment::AtThePrompt},
    };
    // C:\BIG\KORMIDEX.EXE carries a small file and then one of 4 MiB, whose
    // extraction the key interrupts once 512 KiB have gone to the disk.
    // C:\PROMPT\KORMIDEX.EXE stops at the prompt for a file that is nowhere.
    const std::string sBig = scenario::MakePackage({{"SMALL.TXT", "small\r\n"}, {"BIG.DAT", scenario::RandomBytes(4 << 20, 3)}},
                                                   CrLf({"[files]", "File=SMALL.TXT", "File=BIG.DAT", "[Command1]",
                                                         "CmdLine=ECHO ran>>C:\\LOG.TXT"}));
    const std::string sPrompt = scenario::MakePackage({{"A.DAT", "a"}, {"B.DAT", "b"}},
                                                      CrLf({"[files]", "File=A.DAT", "File=B.DAT", "[Command1]",
                                                            "CmdLine=ECHO first>>C:\\LOG.TXT", "[Command2]",
                                                            "CmdDisk=Disk 1", "CmdNeedFiles=A.DAT,GONE.DAT",
                                                            "CmdLine=ECHO second>>C:\\LOG.TXT"}));
    for (const char* szBreak : {"BREAK=OFF", "BREAK=ON"}) {
        SCOPED_TRACE(szBreak);
        // One boot for all rows: row n installs into C:\Tn\ and logs into C:\Pn\.
        dosbox::DosFolder c;
        c.MakeDir("BIG");
        c.Write("BIG/KORMIDEX.EXE", sBig);
        c.MakeDir("PROMPT");
        c.Write("PROMPT/KORMIDEX.EXE", sPrompt);
        freedos::FreedosOptions options;
        options.asConfigLines = {szBreak};
        options.ulHardDiskKilobytes = 24 * 1024;
        // FreeCOM's own question after a program ended by a break: the
        // installer ends itself, so it must never come.
        options.asStopOn = {"Terminate batch"};
        std::vector<std::string> asLines;
        for (size_t i = 0; i < rows.size(); ++i) {
            const BreakCase& row = rows[i];
            std::string sN = std::to_string(i);
            c.MakeDir("T" + sN);
            asLines.insert(asLines.end(), {"ECHO ::run " + sN + ".",
                                           row.moment == Moment::Extracting ? "CD \\BIG" : "CD \\PROMPT",
                                           "KORMIDEX -UC:\\T" + sN + "\\"});
            dosbox::AppendSaveErrorlevel(&asLines, "C:\\RC" + sN + ".TXT");
            asLines.insert(asLines.end(), {"ECHO ::done " + sN + ".", "IF EXIST C:\\LOG.TXT REN C:\\LOG.TXT LOG" + sN + ".TXT",
                                           "CD \\"});
            options.aSteps.push_back(freedos::WaitFor("::run " + sN + "."));
            options.aSteps.push_back(row.moment == Moment::Extracting ? freedos::WaitForWrites(512 * 1024)
                                                                      : freedos::WaitFor("Insert disk: Disk 1 and press Enter."));
            options.aSteps.push_back(row.key);
        }
        freedos::FreedosResult r = freedos::RunFreedosBatch(c, asLines, options);
        ASSERT_TRUE(r.bFinished) << r.Diagnosis();

        for (size_t i = 0; i < rows.size(); ++i) {
            const BreakCase& row = rows[i];
            SCOPED_TRACE(row.szName);
            std::string sN = std::to_string(i);
            EXPECT_EQ(11, dosbox::ReadErrorlevel(c, "RC" + sN + ".TXT")) << r.Diagnosis();
            EXPECT_EQ(Names{}, c.List("T" + sN)) << "every extracted file removed, the partial one too";
            std::string sLog = c.Exists("LOG" + sN + ".TXT") ? c.Read("LOG" + sN + ".TXT") : "";
            EXPECT_EQ(row.moment == Moment::Extracting ? "" : "first\r\n", sLog) << "no command after the break";
            // What the run showed: the prompt (at the prompt), DOS's echo
            // of the break, and the installer's one line.
            Names asShown;
            for (const std::string& sLine : RunLines(r.sConsole, i))
                if (sLine.rfind("Insert disk: ", 0) != 0 && sLine != "^C")
                    asShown.push_back(sLine);
            EXPECT_EQ(Names{kInterrupted}, asShown) << r.Diagnosis();
        }
    }
}

}  // namespace
