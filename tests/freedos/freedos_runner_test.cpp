// The FreeDOS runner itself: the disk layout it writes, how it reads the
// console and the screen, and on a booted machine the errorlevel at power
// off, files in and out of every drive, a floppy swap, and the break keys.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "freedos_runner.h"

namespace {

using Names = std::vector<std::string>;

unsigned Byte(const std::string& s, size_t n)
{
    return static_cast<unsigned char>(s.at(n));
}

unsigned long Long(const std::string& s, size_t n)
{
    return Byte(s, n) | Byte(s, n + 1) << 8 | Byte(s, n + 2) << 16 | static_cast<unsigned long>(Byte(s, n + 3)) << 24;
}

struct MbrCase {
    const char* szName;
    uint16_t unCylinders;
    unsigned uType;
    unsigned uEndHead, uEndSectorByte, uEndCylinderLow;  // CHS of the last sector as stored
};

TEST(FreedosDisks, MasterBootRecordDescribesOnePartitionFromSector63)
{
    const std::vector<MbrCase> rows = {
        {"SmallDiskIsPlainFat16", 20, 0x04, 15, 63, 19},
        {"ThirtyTwoMegabytesAndMoreIsBigFat16", 66, 0x06, 15, 63, 65},
        {"CylinderAbove255KeepsItsHighBitsInTheSectorByte", 300, 0x06, 15, 63 | 0x40, 299 & 0xFF},
        {"CylinderAbove1023IsStoredAs1023", 1024, 0x06, 15, 63 | 0xC0, 0xFF},
    };
    for (const MbrCase& row : rows) {
        SCOPED_TRACE(row.szName);
        std::string s = freedos::MasterBootRecord(row.unCylinders);
        ASSERT_EQ(512u, s.size());
        EXPECT_EQ(0x55u, Byte(s, 510));
        EXPECT_EQ(0xAAu, Byte(s, 511));
        EXPECT_EQ(0u, Byte(s, 446)) << "not marked active";
        EXPECT_EQ((Names{"1", "1", "0"}),
                  (Names{std::to_string(Byte(s, 447)), std::to_string(Byte(s, 448)), std::to_string(Byte(s, 449))}))
            << "starts at head 1, sector 1 of cylinder 0";
        EXPECT_EQ(row.uType, Byte(s, 450));
        EXPECT_EQ(row.uEndHead, Byte(s, 451));
        EXPECT_EQ(row.uEndSectorByte, Byte(s, 452));
        EXPECT_EQ(row.uEndCylinderLow, Byte(s, 453));
        EXPECT_EQ(63ul, Long(s, 454));
        EXPECT_EQ(static_cast<unsigned long>(row.unCylinders) * 16 * 63 - 63, Long(s, 458));
        EXPECT_EQ(std::string(16 * 3, '\0'), s.substr(462, 48)) << "one partition only";
    }
}

struct ConsoleCase {
    const char* szName;
    std::string sRaw;
    std::string sPlain;
};

TEST(FreedosConsole, EscapeSequencesGoAndLineEndsBecomeLf)
{
    const std::vector<ConsoleCase> rows = {
        {"PlainTextStays", "A:\\>dir", "A:\\>dir"},
        {"CrLfIsOneLineEnd", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"LoneCrIsALineEnd", "FreeDOS123\rkernel", "FreeDOS123\nkernel"},
        {"CursorSequencesVanish", "\x1b[2J\x1b[0mSea\x1b[1;24HBIOS", "SeaBIOS"},
        {"TwoByteSequencesVanish", "\x1b" "cReset", "Reset"},
        {"SequenceCutAtTheEndIsDropped", "text\x1b[12", "text"},
        {"OtherControlBytesVanish", std::string("a\0b\x07" "c", 5), "abc"},
    };
    for (const ConsoleCase& row : rows) {
        SCOPED_TRACE(row.szName);
        EXPECT_EQ(row.sPlain, freedos::PlainConsoleText(row.sRaw));
    }
}

TEST(FreedosConsole, ScreenTextReadsCharacterCellsRowByRow)
{
    std::string sVideo(80 * 25 * 2, '\0');
    for (size_t n = 0; n < 80 * 25; ++n)
        sVideo[n * 2 + 1] = 0x07;
    auto Put = [&](size_t nRow, size_t nColumn, const std::string& s) {
        for (size_t i = 0; i < s.size(); ++i)
            sVideo[(nRow * 80 + nColumn + i) * 2] = s[i];
    };
    Put(0, 0, "A:\\>");
    Put(1, 78, "xy");  // the last two cells of a row
    Put(24, 0, "bottom");
    std::string sScreen = freedos::ScreenText(sVideo);
    std::istringstream in(sScreen);
    Names asLines;
    for (std::string sLine; std::getline(in, sLine);)
        asLines.push_back(sLine);
    ASSERT_EQ(25u, asLines.size());
    EXPECT_EQ("A:\\>", asLines[0]) << "attributes are not characters; trailing blanks go";
    EXPECT_EQ(std::string(78, ' ') + "xy", asLines[1]) << "a row is 80 cells";
    EXPECT_EQ("", asLines[2]);
    EXPECT_EQ("bottom", asLines[24]);
}

TEST(FreedosMachine, PowersOffWithTheErrorlevelOfTheLastLine)
{
    KORM_REQUIRE_FREEDOS();
    for (int nLevel : {0, 7, 126}) {
        SCOPED_TRACE(nLevel);
        dosbox::DosFolder c;
        c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
        freedos::FreedosResult r = freedos::RunFreedosBatch(c, {"RTPROBE EXIT " + std::to_string(nLevel)});
        ASSERT_TRUE(r.bFinished) << r.Diagnosis();
        EXPECT_EQ(nLevel, r.nErrorlevel);
    }
}

TEST(FreedosMachine, FilesGoInAndComeBackFromEveryDrive)
{
    KORM_REQUIRE_FREEDOS();
    dosbox::DosFolder c, a, b;
    c.MakeDir("SUB/DEEP");
    c.Write("SUB/DEEP/IN.TXT", "deep\r\n");
    c.Write("gone.txt", "to be deleted\r\n");  // names are upper-cased on the way in
    a.Write("FROMA.TXT", "from a\r\n");
    b.Write("FROMB.TXT", "from b\r\n");
    std::vector<std::string> asLines = {
        "TYPE SUB\\DEEP\\IN.TXT > SUB\\OUT.TXT",
        "DEL GONE.TXT",
        "COPY A:\\FROMA.TXT C:\\ > NUL",
        "COPY B:\\FROMB.TXT A:\\ > NUL",
        "MD B:\\NEWDIR",
        "ECHO new>B:\\NEWDIR\\NEW.TXT",
        "CD > C:\\CURRENT.TXT",
    };
    freedos::FreedosOptions options;
    options.aMounts = {{'A', a.Path(), true}, {'B', b.Path(), true}};
    freedos::FreedosResult r = freedos::RunFreedosBatch(c, asLines, options);
    ASSERT_TRUE(r.bFinished) << r.Diagnosis();

    EXPECT_EQ((Names{"CURRENT.TXT", "FROMA.TXT", "SUB"}), c.List()) << "the runner's folder is left out";
    EXPECT_EQ("C:\\\r\n", c.Read("CURRENT.TXT")) << "the lines run in C:\\";
    EXPECT_EQ("deep\r\n", c.Read("SUB/OUT.TXT"));
    EXPECT_EQ("deep\r\n", c.Read("SUB/DEEP/IN.TXT"));
    EXPECT_EQ((Names{"FROMA.TXT", "FROMB.TXT"}), a.List()) << "the system files of the boot floppy are left out";
    EXPECT_EQ("from b\r\n", a.Read("FROMB.TXT"));
    EXPECT_EQ((Names{"FROMB.TXT", "NEWDIR"}), b.List());
    EXPECT_EQ("new\r\n", b.Read("NEWDIR/NEW.TXT"));
}

TEST(FreedosMachine, SwapsAFloppyAtAWaitingProgram)
{
    KORM_REQUIRE_FREEDOS();
    dosbox::DosFolder c, a, disk2;
    a.Write("FIRST.TXT", "first disk\r\n");
    disk2.Write("SECOND.TXT", "second disk\r\n");
    std::vector<std::string> asLines = {
        "TYPE A:\\FIRST.TXT",
        "ECHO swap now",
        "PAUSE > NUL",
        "TYPE A:\\SECOND.TXT",
        "ECHO written>A:\\NEW.TXT",
    };
    freedos::FreedosOptions options;
    options.aMounts = {{'A', a.Path(), true}};
    options.aDisks = {{"DISK2", disk2.Path()}};
    // FreeDOS looks at a swapped disk only after the drive was idle for about 2 s.
    options.aSteps = {freedos::WaitFor("swap now"), freedos::Insert('A', "DISK2"), freedos::Pause(3000),
                      freedos::Type("\r")};
    freedos::FreedosResult r = freedos::RunFreedosBatch(c, asLines, options);
    ASSERT_TRUE(r.bFinished) << r.Diagnosis();

    EXPECT_NE(std::string::npos, r.sConsole.find("first disk\n")) << r.Diagnosis();
    EXPECT_NE(std::string::npos, r.sConsole.find("second disk\n")) << r.Diagnosis();
    EXPECT_EQ((Names{"FIRST.TXT"}), a.List()) << "the first disk is unchanged";
    EXPECT_EQ((Names{"NEW.TXT", "SECOND.TXT"}), disk2.List()) << "the swap disk comes back as it was last seen";
}

struct PortCase {
    const char* szName;
    std::string sLine;      // run in C:\ with INNER.BAT beside it
    std::string sCom2;      // what COM2 received
    std::string sFileText;  // what INNER.BAT's own redirection left in C:\INNER.TXT
};

TEST(FreedosMachine, SecondSerialPortKeepsAProgramsOutputWhole)
{
    KORM_REQUIRE_FREEDOS();
    // INNER.BAT writes one line into a file and one to standard output;
    // FreeCOM puts an empty line before a batch that it runs.
    const std::vector<PortCase> rows = {
        {"EchoReachesComTwoByteForByte", "ECHO one>COM2", "one\r\n", ""},
        {"InterpreterChildWritesThroughADevice", "C:\\FDRUN\\COMMAND.COM /C INNER.BAT > COM2", "\r\nshown\r\n",
         "kept\r\n"},
    };
    for (const PortCase& row : rows) {
        SCOPED_TRACE(row.szName);
        dosbox::DosFolder c;
        c.Write("INNER.BAT", "@ECHO OFF\r\nECHO kept>C:\\INNER.TXT\r\nECHO shown\r\n");
        freedos::FreedosResult r = freedos::RunFreedosBatch(c, {row.sLine});
        ASSERT_TRUE(r.bFinished) << r.Diagnosis();
        EXPECT_EQ(row.sCom2, r.sCom2);
        EXPECT_EQ(row.sFileText, c.Exists("INNER.TXT") ? c.Read("INNER.TXT") : "");
    }
}

struct KeyCase {
    const char* szName;
    freedos::Step key;
};

TEST(FreedosMachine, BreakKeysReachTheInterpreter)
{
    KORM_REQUIRE_FREEDOS();
    // FreeCOM asks whether to end the batch; that question is written to
    // video memory only, so it is read from the screen.
    const std::vector<KeyCase> rows = {
        {"CtrlC", freedos::CtrlC()},
        {"CtrlBreak", freedos::CtrlBreak()},
    };
    for (const KeyCase& row : rows) {
        SCOPED_TRACE(row.szName);
        dosbox::DosFolder c;
        freedos::FreedosOptions options;
        // Sometimes the question comes at once, sometimes only after the
        // next key: one N, then another once the question is on the screen
        // (a spare N at the end does no harm).
        options.aSteps = {freedos::WaitFor("waiting"), row.key, freedos::Pause(1000), freedos::Type("N"),
                          freedos::WaitForScreen("Terminate batch"), freedos::Screen(), freedos::Type("N")};
        freedos::FreedosResult r = freedos::RunFreedosBatch(c, {"ECHO waiting", "PAUSE", "ECHO went on>AFTER.TXT"}, options);
        ASSERT_TRUE(r.bFinished) << r.Diagnosis();
        ASSERT_EQ(1u, r.asScreens.size());
        EXPECT_NE(std::string::npos, r.asScreens[0].find("Terminate batch")) << r.Diagnosis();
        EXPECT_EQ("went on\r\n", c.Exists("AFTER.TXT") ? c.Read("AFTER.TXT") : "") << "N lets the batch go on";
    }
}

}  // namespace
