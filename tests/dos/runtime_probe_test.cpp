// The runtime's services under DOS (in DOSBox), through RTPROBE.EXE: each
// test runs one probe and compares its output and exit status exactly.
#include <gtest/gtest.h>

#include "dosbox_runner.h"
#include "support/package_builder.h"

namespace {

// SCRIBBLE.COM: fills the whole 64 KiB it is loaded into with 55h, from
// behind its code up to its stack.
std::string ScribbleCom()
{
    return std::string("\xBF\x20\x01\xB9\xDE\xFE"  // mov di,120h; mov cx,0FEDEh
                       "\xB0\x55\xFC\xF3\xAA"        // mov al,55h; cld; rep stosb
                       "\xB8\x00\x4C\xCD\x21",       // mov ax,4C00h; int 21h
                       16);
}

struct ProbeRun {
    dosbox::DosboxResult result;
    std::string sOut;
    int nStatus = -1;
};

// Runs RTPROBE with szArgs (and szInput as standard input, when given) in a
// folder c that the caller may have prepared.
ProbeRun RunProbe(const dosbox::DosFolder& c, const std::string& sArgs, const std::vector<std::string>& asBefore = {},
                  const dosbox::DosboxOptions& options = dosbox::DosboxOptions(), const char* szInput = nullptr,
                  int nLadderTop = dosbox::kErrorlevelLadderTop)
{
    c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
    std::vector<std::string> asLines = asBefore;
    std::string sLine = "RTPROBE " + sArgs;
    if (szInput != nullptr) {
        c.Write("IN.TXT", szInput);
        sLine += " < IN.TXT";
    }
    asLines.push_back(sLine + " > OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, "RC.TXT", nLadderTop);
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

// Also the errorlevel ladder of the tests: exact up to its top, one mark above.
TEST(RuntimeProbe, ExitStatusReachesErrorlevel)
{
    KORM_REQUIRE_DOSBOX();
    const int kTop = dosbox::kErrorlevelLadderTop;
    const struct {
        int nExit;
        int nLadderTop;
        int nRead;
    } rows[] = {
        {0, 255, 0},
        {1, 255, 1},
        {5, 255, 5},
        {200, 255, 200},
        {255, 255, 255},
        {0, kTop, 0},
        {kTop, kTop, kTop},
        {kTop + 1, kTop, dosbox::kAboveLadder},
        {255, kTop, dosbox::kAboveLadder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("exit " + std::to_string(row.nExit) + ", ladder to " + std::to_string(row.nLadderTop));
        dosbox::DosFolder c;
        ProbeRun run = RunProbe(c, "EXIT " + std::to_string(row.nExit), {}, dosbox::DosboxOptions(), nullptr,
                                row.nLadderTop);
        ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
        EXPECT_EQ(row.nRead, run.nStatus);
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
              "[one\\n] [two\\n] [\\n] [longer ] [line\\n] [x] end 0\r\n"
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
              "line 124: -5\r\n"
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

// DOS keeps one current directory per drive for the whole machine: a
// command's CD shows in getcurdir, and chdir sets it back without
// changing the current drive.
TEST(RuntimeProbe, CurrentDirectoriesAndDriveAreTakenAndSetBack)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    dosbox::DosFolder d;
    c.MakeDir("SUB");
    c.MakeDir("SUB/INNER");
    d.MakeDir("WORK");
    dosbox::DosboxOptions options;
    options.aMounts.push_back({'D', d.Path()});
    ProbeRun run = RunProbe(c, "DRIVES", {}, options);
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("getcurdir 2 0 [C:\\]\r\n"
              "cd by a command 0\r\n"
              "getcurdir 2 0 [C:\\SUB\\INNER]\r\n"
              "chdir root 0\r\n"
              "getcurdir 2 0 [C:\\]\r\n"
              "chdir missing -1\r\n"
              "getcurdir 2 0 [C:\\]\r\n"
              "chdir other drive 0\r\n"
              "drive 2\r\n"
              "getcurdir 3 0 [D:\\WORK]\r\n"
              "getcurdir 24 -1 []\r\n"
              "setdisk D, drive 3\r\n"
              "setdisk missing, drive 3\r\n"
              "setdisk C, drive 2\r\n"
              "chdir D root 0\r\n",
              run.sOut);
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

// Each reason why the interpreter does not start is told apart: COMSPEC
// unset (-1), naming no file (-2), too little memory (-4).
TEST(RuntimeProbe, SystemFailsCleanlyWithoutComspecOrMemory)
{
    KORM_REQUIRE_DOSBOX();
    struct Case {
        const char* szName;
        const char* szSet;
        const char* szOut;
    };
    const Case aCases[] = {
        {"unset", "SET COMSPEC=", "system -1\r\n"},
        {"missing_file", "SET COMSPEC=C:\\NOPE.COM", "system -2\r\n"},
        {"missing_directory", "SET COMSPEC=C:\\NODIR\\COMMAND.COM", "system -2\r\n"},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        dosbox::DosFolder c;
        ProbeRun run = RunProbe(c, "NOCOMSPEC", {k.szSet});
        ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
        EXPECT_EQ(k.szOut, run.sOut);
        EXPECT_FALSE(c.Exists("S.TXT"));
    }
    {
        dosbox::DosFolder c;
        ProbeRun run = RunProbe(c, "NOMEMORY");
        ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
        EXPECT_EQ("taken 1\r\nsystem -4\r\nsystem after free 0\r\n", run.sOut);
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

// The file-system services on a mounted folder: exclusive creation, names
// matched as DOS matches them, one directory search for many names, and
// absolute paths that follow the drive's current directory.
TEST(RuntimeProbe, PathServicesKeepTheirContracts)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    c.MakeDir("SUB/INNER");
    c.MakeDir("EMPTY");
    c.Write("SUB/ONE.TXT", "one");
    ProbeRun run = RunProbe(c, "PATHS");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("create new 1\r\n"
              "create new again -1\r\n"
              "create new lower case -1\r\n"
              "create new on a directory -1\r\n"
              "N.TXT=[n]\r\n"
              "exists [N.TXT] 1\r\n"
              "exists [n.txt] 1\r\n"
              "exists [SUB] 1\r\n"
              "exists [SUB\\] 1\r\n"
              "exists [SUB\\INNER] 1\r\n"
              "exists [C:\\] 1\r\n"
              "exists [C:] 1\r\n"
              "exists [MISSING] 0\r\n"
              "exists [NOSUCH\\X] 0\r\n"
              "exists [SUB\\MISSING] 0\r\n"
              "findexisting SUB 1\r\n"
              "findexisting SUB without separator 1\r\n"
              "findexisting after the first two 0\r\n"
              "findexisting only the first 1\r\n"
              "findexisting empty directory 4\r\n"
              "findexisting no names 0\r\n"
              "findexisting current 0\r\n"
              "findexisting missing directory -1\r\n"
              "mkdir 0\r\n"
              "mkdir again -1\r\n"
              "mkdir with separator 0\r\n"
              "mkdir without parent -1\r\n"
              "mkdir over a file -1\r\n"
              "exists NEW\\DEEP 1\r\n"
              "rmdir not empty -1\r\n"
              "rmdir with separator 0\r\n"
              "rmdir 0\r\n"
              "rmdir again -1\r\n"
              "rmdir a file -1\r\n"
              "fullpath [] 0 [C:\\]\r\n"
              "fullpath [C:] 0 [C:\\]\r\n"
              "fullpath [sub] 0 [C:\\SUB\\]\r\n"
              "fullpath [SUB\\] 0 [C:\\SUB\\]\r\n"
              "fullpath [C:\\SUB\\INNER\\..\\] 0 [C:\\SUB\\]\r\n"
              "fullpath [.\\] 0 [C:\\]\r\n"
              "fullpath [N.TXT] -1 []\r\n"
              "fullpath [MISSING\\] -1 []\r\n"
              "fullpath [C:\\SUB\\] -1 []\r\n"
              "fullpath [C:\\SUB\\] 0 [C:\\SUB\\]\r\n"
              "cd 0\r\n"
              "fullpath [] 0 [C:\\SUB\\]\r\n"
              "fullpath [C:] 0 [C:\\SUB\\]\r\n"
              "fullpath [..] 0 [C:\\]\r\n"
              "cd back 0\r\n"
              "diskfree 0\r\n"
              "free above 0 1, whole clusters 1\r\n"
              "diskfree relative 0\r\n"
              "diskfree missing drive -1\r\n"
              "drivestate C 0\r\n"
              "drivestate q 1\r\n"
              "freeentries root -1\r\n"
              "freeentries SUB -1\r\n"
              "findexisting spelling 0\r\n"
              "spelt [N.TXT]\r\n",
              run.sOut);
    EXPECT_EQ(0, run.nStatus);
    EXPECT_EQ((std::vector<std::string>{"EMPTY", "OUT.TXT", "RC.TXT", "RTPROBE.EXE", "SUB"}), c.List())
        << "the probe left a file or directory behind";
}

// The program's handlers: int 24h answers Fail; int 23h is the program's
// only while a break function is set, and DOS's own while a command runs.
TEST(RuntimeProbe, InterruptHandlersAreTakenAndLent)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    ProbeRun run = RunProbe(c, "VECTORS");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("int 24h ours 1\r\n"
              "int 24h answer 3\r\n"
              "int 23h ours without a function 0\r\n"
              "int 23h ours with a function 1\r\n"
              "command 0\r\n"
              "int 23h ours after a command 1\r\n"
              "int 23h ours after removing it 0\r\n",
              run.sOut);
    EXPECT_EQ("child\r\n", c.Read("S.TXT"));
    EXPECT_EQ(0, run.nStatus);
}

// DOSBox sends no break from a batch, so the probe raises int 23h itself:
// the handler must reach the break function with the program's own data
// segment, and that function's exit ends the program.
TEST(RuntimeProbe, BreakRunsTheBreakFunctionWhichEndsTheProgram)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    ProbeRun run = RunProbe(c, "BREAK");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("before\r\nbreak function\r\n", run.sOut);
    EXPECT_EQ(11, run.nStatus);
}

// The transfer buffer is lent to each command and comes back whole, also
// after a command that fills the whole 64 KiB it was loaded into
// (SCRIBBLE.COM: 55h from behind its code up to its stack); a command that
// leaves memory resident behind the program's block (TSR.COM:
// a block from int 21h 48h, then int 21h 31h) keeps it from coming back,
// which system() reports, and only small blocks are had afterwards.
TEST(RuntimeProbe, TransferBufferIsLentToCommandsAndMayBeLost)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
    c.Write("TSR.COM", std::string("\xB4\x48\xBB\x01\x00\xCD\x21"   // mov ah,48h; mov bx,1; int 21h
                                   "\xB8\x00\x31\xBA\x10\x00\xCD\x21",  // mov ax,3100h; mov dx,10h; int 21h
                                   15));
    c.Write("SCRIBBLE.COM", ScribbleCom());
    ProbeRun run = RunProbe(c, "LEND");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("buffer 1\r\n"
              "command 0\r\n"
              "same free memory after it 1\r\n"
              "buffer after it 1\r\n"
              "scribbling command 0\r\n"
              "small block after it 1\r\n"
              "same buffer again 1\r\n"
              "resident command 2\r\n"
              "another buffer 0\r\n"
              "small block 1\r\n"
              "command after it 0\r\n",
              run.sOut);
    EXPECT_EQ("after\r\n", c.Read("S.TXT"));
    EXPECT_EQ(0, run.nStatus);
}

// crc32 against a bitwise CRC on the host, over runs of a pattern: lengths
// around the four bytes of the loop's turn, odd starts, a run longer than
// 32 KiB, chained calls (pieces of 1, 4, 5 and 32,768 bytes). The rows are
// computed once with the table just built, again after a command that
// filled all the memory it was lent (where the table was), and once more
// with the free store full, so that the table has no room there. The
// table is not held while a command runs: a command sees as much free
// memory before the first CRC as after it.
TEST(RuntimeProbe, Crc32MatchesTheZipCrcAcrossCommandsAndWithoutRoom)
{
    KORM_REQUIRE_DOSBOX();
    struct Row {
        unsigned nStart, nLength, nPiece;
    };
    const Row aRows[] = {
        {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}, {0, 7, 0}, {0, 8, 0}, {0, 9, 0},
        {1, 4, 0}, {1, 13, 0}, {3, 6, 0}, {0, 40003, 0}, {1, 40002, 0}, {0, 40003, 4}, {0, 1000, 5},
        {1, 40002, 32768}, {7, 3, 1},
    };
    std::string sPattern;
    for (unsigned n = 0; n < 40003; ++n)
        sPattern += static_cast<char>(n * 29u + n / 251u);
    auto Rows = [&](const std::string& sPhase) {
        std::string s;
        for (const Row& row : aRows) {
            uint32_t ul = support::Crc32(sPattern.substr(row.nStart, row.nLength));
            s += sPhase + " " + std::to_string(row.nStart) + " " + std::to_string(row.nLength) + " "
                 + std::to_string(row.nPiece) + " " + std::to_string(ul) + "\r\n";
        }
        return s + sPhase + " dirty registers " + std::to_string(support::Crc32(sPattern.substr(1))) + "\r\n";
    };
    dosbox::DosFolder c;
    c.Write("SCRIBBLE.COM", ScribbleCom());
    ProbeRun run = RunProbe(c, "CRC");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("command before 0\r\n" + Rows("first") + "command after 0\r\nscribbling command 0\r\n" + Rows("again")
                  + "command after again 0\r\nfree store full 1\r\n" + Rows("full"),
              run.sOut);
    EXPECT_EQ(0, run.nStatus);
    std::string sFree = c.Exists("F.TXT") ? c.Read("F.TXT") : "";
    size_t nLine = sFree.find("\r\n");
    ASSERT_NE(std::string::npos, nLine) << sFree;
    std::string sFirst = sFree.substr(0, nLine + 2);
    EXPECT_EQ(sFirst + sFirst + sFirst, sFree) << "the free memory a command sees changed once the table was built";
}

// The decision of the entry's processor check, given what each processor
// gives back for FLAGS bits 12-15; no emulator here is older than a 386.
TEST(RuntimeProbe, EntryRefusesEveryProcessorBeforeThe386)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    ProbeRun run = RunProbe(c, "CPU");
    ASSERT_TRUE(run.result.bFinished) << run.result.sLog;
    EXPECT_EQ("8086 1\r\n"
              "80186 1\r\n"
              "80286 1\r\n"
              "80386 0\r\n"
              "80386 with IOPL 3 kept 0\r\n"
              "this processor 0\r\n",
              run.sOut);
}

}  // namespace
