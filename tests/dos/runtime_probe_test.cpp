// The runtime's services under DOS (in DOSBox), through RTPROBE.EXE: each
// test runs one probe and compares its output and exit status exactly.
#include <gtest/gtest.h>

#include "dosbox_runner.h"

namespace {

struct ProbeRun {
    dosbox::DosboxResult result;
    std::string sOut;
    int nStatus = -1;
};

// Runs RTPROBE with szArgs (and szInput as standard input, when given) in a
// folder c that the caller may have prepared.
ProbeRun RunProbe(const dosbox::DosFolder& c, const std::string& sArgs, const std::vector<std::string>& asBefore = {},
                  const dosbox::DosboxOptions& options = dosbox::DosboxOptions(), const char* szInput = nullptr)
{
    c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
    std::vector<std::string> asLines = asBefore;
    std::string sLine = "RTPROBE " + sArgs;
    if (szInput != nullptr) {
        c.Write("IN.TXT", szInput);
        sLine += " < IN.TXT";
    }
    asLines.push_back(sLine + " > OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, "RC.TXT");
    ProbeRun run;
    run.result = dosbox::RunDosBatch(c, asLines, options);
    if (c.Exists("OUT.TXT"))
        run.sOut = c.Read("OUT.TXT");
    run.nStatus = dosbox::ReadErrorlevel(c, "RC.TXT");
    return run;
}

TEST(RuntimeProbe, StartupBuildsArgvAndRunsStaticInitializers)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    ProbeRun run = RunProbe(c, "ARGS  one\ttwo   -uc:\\x\\ ");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("init 42\r\nargc 5\r\n"
              "argv[0] [C:\\RTPROBE.EXE]\r\n"
              "argv[1] [ARGS]\r\n"
              "argv[2] [one]\r\n"
              "argv[3] [two]\r\n"
              "argv[4] [-uc:\\x\\]\r\n",
              run.sOut);
    EXPECT_EQ(0, run.nStatus);
}

TEST(RuntimeProbe, ExitStatusReachesErrorlevel)
{
    KORM_REQUIRE_DOSBOX();
    for (int n : {0, 1, 5, 200, 255}) {
        SCOPED_TRACE(n);
        dosbox::DosFolder c;
        ProbeRun run = RunProbe(c, "EXIT " + std::to_string(n));
        ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
        EXPECT_EQ(n, run.nStatus);
    }
}

TEST(RuntimeProbe, FileServicesKeepTheirContracts)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    ProbeRun run = RunProbe(c, "FILES");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("open missing read -1\r\n"
              "open missing append -1\r\n"
              "create 1\r\n"
              "write 5\r\n"
              "write nothing 0\r\n"
              "length 5\r\n"
              "write after length 1\r\n"
              "close 0\r\n"
              "close again -1\r\n"
              "close -1 -1\r\n"
              "A.TXT=[hello!]\r\n"
              "append write nothing 0\r\n"
              "A.TXT=[hello!]\r\n"
              "append writes 1 2\r\n"
              "A.TXT=[hello!abc]\r\n"
              "read 4\r\n"
              "length while reading 9\r\n"
              "read rest 5\r\n"
              "read at end 0\r\n"
              "write to read-only -1\r\n"
              "read closed -1\r\n"
              "length closed -1\r\n"
              "remove 0\r\n"
              "remove again -1\r\n"
              "open removed -1\r\n"
              "textopen missing 1\r\n"
              "textopen 0\r\n"
              "[one\\n] [two\\n] [\\n] [longer ] [linex] end 0\r\n"
              "fclose 0\r\n",
              run.sOut);
    EXPECT_EQ(0, run.nStatus);
    EXPECT_FALSE(c.Exists("A.TXT"));
}

TEST(RuntimeProbe, GetcharDropsCrAndEndsAtCtrlZOrEndOfFile)
{
    KORM_REQUIRE_DOSBOX();
    struct Case {
        const char* szName;
        const char* szInput;
        const char* szOut;
    };
    const Case aCases[] = {
        {"lines_with_cr_lf", "ab\r\n\r\nc", "97 98 10 10 99 -1 then -1\r\n"},
        {"ctrl_z_ends_input", "x\x1Ayz\r\n", "120 -1 then -1\r\n"},
        {"empty_input", "", "-1 then -1\r\n"},
        {"high_bytes_unsigned", "\xE9\r\n", "233 10 -1 then -1\r\n"},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        dosbox::DosFolder c;
        ProbeRun run = RunProbe(c, "INPUT", {}, dosbox::DosboxOptions(), k.szInput);
        ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
        EXPECT_EQ(k.szOut, run.sOut);
    }
}

TEST(RuntimeProbe, SystemRunsLinesUpTo123CharactersAndKeepsDriveChanges)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    dosbox::DosFolder d;
    dosbox::DosboxOptions options;
    options.aMounts.push_back({'D', d.Path()});
    ProbeRun run = RunProbe(c, "SYSTEM", {}, options);
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("drive 2\r\n"
              "line 123: 0\r\n"
              "line 124: -1\r\n"
              "D: 0\r\n"
              "drive 3\r\n"
              "C: 0\r\n"
              "drive 2\r\n"
              "dir 0\r\n",
              run.sOut);
    std::string sDigits;
    for (int i = 0; i < 111; ++i)
        sDigits += static_cast<char>('0' + i % 10);
    EXPECT_EQ(sDigits + "\r\nin child\r\n", c.Read("S.TXT")) << "the 123-character line reached the interpreter whole";
    EXPECT_EQ(0, run.nStatus);
}

// An empty line starts the interpreter with no command. It reads its
// commands from the standard input it inherits; its handle shares the file
// position, so the program's next getchar goes on behind what it took
// (DOSBox's shell stops reading a line at the CR and leaves the LF).
TEST(RuntimeProbe, EmptyLineStartsTheInterpreterInteractively)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    ProbeRun run = RunProbe(c, "EMPTY", {}, dosbox::DosboxOptions(), "ECHO inner>>S.TXT\r\nEXIT\r\nZ");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("inner\r\n", c.Read("S.TXT"));
    EXPECT_NE(std::string::npos, run.sOut.find("system 0\r\n")) << run.sOut;
    EXPECT_NE(std::string::npos, run.sOut.find("next 10\r\n")) << run.sOut;
    EXPECT_EQ(0, run.nStatus);
}

TEST(RuntimeProbe, SystemFailsCleanlyWithoutComspecOrMemory)
{
    KORM_REQUIRE_DOSBOX();
    {
        dosbox::DosFolder c;
        ProbeRun run = RunProbe(c, "NOCOMSPEC", {"SET COMSPEC="});
        ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
        EXPECT_EQ("system -1\r\n", run.sOut);
        EXPECT_FALSE(c.Exists("S.TXT"));
    }
    {
        dosbox::DosFolder c;
        ProbeRun run = RunProbe(c, "NOMEMORY");
        ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
        EXPECT_EQ("taken 1\r\nsystem -1\r\nsystem after free 0\r\n", run.sOut);
        EXPECT_EQ("fed\r\n", c.Read("S.TXT"));
    }
}

// The MZ header asks for the whole data segment as minimum allocation, so
// with too little memory DOS refuses to start PACK.EXE instead of starting
// it into memory that is not there; with enough it runs normally (and,
// without a package, ends with status 1).
TEST(RuntimeProbe, PackExeStartsOnlyWithMemoryForItsDataSegment)
{
    KORM_REQUIRE_DOSBOX();
    struct Case {
        const char* szName;
        int nFreeParas;
        bool bStarts;
    };
    const Case aCases[] = {
        {"about_32k_free_refused", 2000, false},
        {"about_96k_free_runs", 6000, true},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        dosbox::DosFolder c;
        c.CopyIn(KORM_PACK_EXE, "PACK.EXE");
        std::vector<std::string> asLow = {"@ECHO OFF", "PACK.EXE > P.TXT"};
        dosbox::AppendSaveErrorlevel(&asLow, "PRC.TXT");
        asLow.push_back("ECHO on>>LOWDONE.TXT");
        std::string sLow;
        for (const std::string& s : asLow)
            sLow += s + "\r\n";
        c.Write("LOW.BAT", sLow);
        ProbeRun run = RunProbe(c, "SQUEEZE " + std::to_string(k.nFreeParas));
        ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
        EXPECT_EQ("taken 1\r\nsystem 0\r\n", run.sOut);
        EXPECT_TRUE(c.Exists("LOWDONE.TXT")) << "the batch went on after PACK.EXE";
        EXPECT_EQ(k.bStarts ? 1 : 0, dosbox::ReadErrorlevel(c, "PRC.TXT"));
    }
}

TEST(RuntimeProbe, HeapReachesUpToTheStackArea)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    ProbeRun run = RunProbe(c, "HEAP");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("32768 1\r\nthen 30000 0\r\nlargest above 54000 1\r\nfilled 1\r\nnothing left 1\r\nzero bytes 1\r\n",
              run.sOut);
    EXPECT_EQ(0, run.nStatus) << "filling the heap to its top must not touch the stack";
}

}  // namespace
