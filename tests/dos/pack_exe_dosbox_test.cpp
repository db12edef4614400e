// PACK.EXE under DOS (in DOSBox): it writes a package from a pack script and
// the package installs itself; a package whose payload starts at exactly
// 32,768 works; it holds little memory while a command runs; and the deepest
// stack use stays inside the stack area.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "dos_test_support.h"
#include "dosbox_runner.h"

namespace {

enum { MAX_PAYLOAD_START = 32768, MARKER_AND_COUNTS = 25, FILE_RECORD = 19, COMMAND_RECORD = 576 };
// The checksum trailer: 22 bytes and one CRC per file record.
enum { TRAILER_FIXED = 22, TRAILER_ENTRY = 4 };

std::string CommandSection(const std::string& sLine)
{
    return "[Command]\r\nCmdLine=" + sLine + "\r\n";
}

TEST(PackExeInDos, PacksAndInstallsAPackage)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    c.CopyIn(KORM_PACK_EXE, "pack.exe");
    c.MakeDir("OUT");
    c.Write("HELLO.TXT", "hello from the package\r\n");
    c.Write("SETUP.INI", "[files]\r\nFile1=HELLO.TXT\r\n" + CommandSection("COPY C:\\OUT\\HELLO.TXT C:\\RESULT.TXT"));
    std::vector<std::string> asLines = {"PACK -PSETUP.INI > PACK.OUT"};
    dosbox::AppendSaveErrorlevel(&asLines, "PACK.RC");
    asLines.push_back("DEL HELLO.TXT");
    asLines.push_back("KORMIDEX -UC:\\OUT\\ > UNPACK.OUT");
    dosbox::AppendSaveErrorlevel(&asLines, "UNPACK.RC");
    dosbox::DosboxResult r = dosbox::RunDosBatch(c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "PACK.RC"));
    EXPECT_EQ("", c.Read("PACK.OUT"));
    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "UNPACK.RC"));
    EXPECT_EQ("hello from the package\r\n", c.Read("RESULT.TXT"));
    EXPECT_EQ(std::vector<std::string>{}, c.List("OUT")) << "the extracted file is removed afterwards";
    std::string sPackage = c.Read("KORMIDEX.EXE");
    std::string sStub = support::ReadFile(KORM_PACK_EXE).value_or("");
    EXPECT_EQ(sStub, sPackage.substr(0, sStub.size()));
    EXPECT_EQ(PackageMarker(), sPackage.substr(sStub.size(), 21));
}

// n file records and m command records with 19n + 576m = nTables exactly:
// 576 = 6 (mod 19) and 6 * 16 = 1 (mod 19), so m = 16 * nTables (mod 19),
// plus 19 where that leaves too few commands to show anything. False when
// the m that fits the congruence needs more than nTables bytes.
bool SplitTables(long nTables, long* pnFiles, long* pnCommands)
{
    long nCommands = (16 * nTables) % FILE_RECORD;
    if (nCommands < 5 && (nCommands + FILE_RECORD) * COMMAND_RECORD <= nTables)
        nCommands += FILE_RECORD;
    if (nCommands == 0 || COMMAND_RECORD * nCommands > nTables)
        return false;
    *pnCommands = nCommands;
    *pnFiles = (nTables - COMMAND_RECORD * nCommands) / FILE_RECORD;
    return true;
}

TEST(PackExeInDos, HandlesAPackageWhosePayloadStartsAt32768)
{
    KORM_REQUIRE_DOSBOX();
    // Bytes behind the program's image (which DOS does not load) pad the
    // stub until the tables can fill the head exactly.
    std::string sStub = support::ReadFile(KORM_PACK_EXE).value_or("");
    long nFiles = 0, nCommands = 0;
    while (!SplitTables(MAX_PAYLOAD_START - MARKER_AND_COUNTS - static_cast<long>(sStub.size()), &nFiles,
                        &nCommands)) {
        ASSERT_LT(sStub.size(), static_cast<size_t>(MAX_PAYLOAD_START - MARKER_AND_COUNTS - COMMAND_RECORD))
            << "no room for a command record behind the stub";
        sStub += '\0';
    }
    long nStub = static_cast<long>(sStub.size());
    ASSERT_EQ(MAX_PAYLOAD_START, nStub + MARKER_AND_COUNTS + FILE_RECORD * nFiles + COMMAND_RECORD * nCommands);
    std::printf("stub %ld bytes: %ld file records, %ld command records, payload at %d\n", nStub, nFiles, nCommands,
                MAX_PAYLOAD_START);

    dosbox::DosFolder c;
    c.Write("pack.exe", sStub);
    c.MakeDir("OUT");
    c.Write("A.TXT", "A");
    std::string sScript = "[files]\r\n";
    for (long i = 0; i < nFiles; ++i)
        sScript += "F=A.TXT\r\n";
    for (long i = 0; i < nCommands; ++i)
        sScript += CommandSection("ECHO " + std::to_string(i) + ">>C:\\LOG.TXT");
    c.Write("SETUP.INI", sScript);
    std::vector<std::string> asLines = {"PACK -PSETUP.INI > PACK.OUT"};
    dosbox::AppendSaveErrorlevel(&asLines, "PACK.RC");
    asLines.push_back("KORMIDEX -UC:\\OUT\\ > UNPACK.OUT");
    dosbox::AppendSaveErrorlevel(&asLines, "UNPACK.RC");
    dosbox::DosboxResult r = dosbox::RunDosBatch(c, asLines, dosbox::DosboxOptions{240, {}});
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "PACK.RC")) << c.Read("PACK.OUT");
    EXPECT_EQ(static_cast<size_t>(MAX_PAYLOAD_START + nFiles + TRAILER_FIXED + TRAILER_ENTRY * nFiles),
              c.Read("KORMIDEX.EXE").size());
    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "UNPACK.RC")) << c.Read("UNPACK.OUT");
    std::string sExpectedLog;
    for (long i = 0; i < nCommands; ++i)
        sExpectedLog += std::to_string(i) + "\r\n";
    EXPECT_EQ(sExpectedLog, c.Exists("LOG.TXT") ? c.Read("LOG.TXT") : "") << "every command ran, in order";
    EXPECT_EQ(std::vector<std::string>{}, c.List("OUT"));
}

// Reads the number behind "free " in a line that RTPROBE FREE printed.
long FreeBytes(const std::string& sOut)
{
    size_t nAt = sOut.find("free ");
    return nAt == std::string::npos ? -1 : std::stol(sOut.substr(nAt + 5));
}

enum { MOST_HELD_WHILE_A_COMMAND_RUNS = 36864 };

// What the installer holds while a command runs: the largest free block a
// command sees when run by the installer, against the same command run
// through the interpreter alone, for a package of three files and three
// commands. The transfer buffer is lent to the command, so the difference
// is the installer's code, static data, stack and small blocks.
TEST(PackExeInDos, HoldsAtMost36KiBWhileACommandRuns)
{
    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    c.CopyIn(KORM_PACK_EXE, "pack.exe");
    c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
    c.MakeDir("OUT");
    std::string sScript = "[files]\r\n";
    for (const char* szName : {"ONE.TXT", "TWO.TXT", "THREE.TXT"}) {
        c.Write(szName, std::string(5000, szName[1]));
        sScript += std::string("File=") + szName + "\r\n";
    }
    sScript += CommandSection("ECHO first>>C:\\LOG.TXT");
    sScript += CommandSection("C:\\RTPROBE FREE>>C:\\INPACK.TXT");
    sScript += CommandSection("ECHO third>>C:\\LOG.TXT");
    c.Write("SETUP.INI", sScript);
    std::vector<std::string> asLines = {"PACK -PSETUP.INI > PACK.OUT", "COMMAND /C RTPROBE FREE>>ALONE.TXT",
                                        "KORMIDEX -UC:\\OUT\\ > UNPACK.OUT"};
    dosbox::AppendSaveErrorlevel(&asLines, "UNPACK.RC");
    dosbox::DosboxResult r = dosbox::RunDosBatch(c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;
    ASSERT_EQ(0, dosbox::ReadErrorlevel(c, "UNPACK.RC")) << c.Read("UNPACK.OUT");
    EXPECT_EQ("first\r\nthird\r\n", c.Read("LOG.TXT"));
    long nAlone = FreeBytes(c.Read("ALONE.TXT"));
    long nInPackage = FreeBytes(c.Exists("INPACK.TXT") ? c.Read("INPACK.TXT") : "");
    ASSERT_GT(nAlone, 0);
    ASSERT_GT(nInPackage, 0) << "the command inside the package did not run";
    long nHeld = nAlone - nInPackage;
    std::printf("free for a command: %ld alone, %ld run by the installer; held %ld of at most %d bytes\n", nAlone,
                nInPackage, nHeld, MOST_HELD_WHILE_A_COMMAND_RUNS);
    EXPECT_GT(nHeld, 0);
    EXPECT_LE(nHeld, MOST_HELD_WHILE_A_COMMAND_RUNS);
    // The transient code was given to the data segment before the first
    // command: none of its bytes is held any longer.
    long nTransient = MapSymbol(KORM_PACK_IMAGE, "__code_bytes") - MapSymbol(KORM_PACK_IMAGE, "__resident_bytes");
    ASSERT_GT(nTransient, 0) << "no map file beside PACK.IMG";
    EXPECT_LE(nHeld, MOST_HELD_WHILE_A_COMMAND_RUNS - nTransient);
}

// PACKSTK.EXE is the installer with a main that records its deepest stack
// use; it runs the paths with the largest frames: the script reader on long
// lines, and the command runner up to the disk prompt.
TEST(PackExeInDos, DeepestStackUseStaysInsideTheStackArea)
{
    KORM_REQUIRE_DOSBOX();
    long nStackSize = MapSymbol(KORM_STACK_PROBE, "__stack_size");
    ASSERT_GT(nStackSize, 0);
    dosbox::DosFolder c;
    c.CopyIn(KORM_STACK_PROBE, "pack.exe");
    c.Write("A.TXT", "A");
    std::string sLong(250, 'x');
    c.Write("SETUP.INI", "[files]\r\nF=A.TXT\r\n" + sLong + "\r\n[Command]\r\nCmdDisk=Disk 1\r\n"
                             "CmdNeedFiles=NEVER.DAT\r\nCmdLine=REM\r\n" + sLong + "=" + sLong + "\r\n");
    c.Write("KEYS.TXT", "\r\n");
    // The packed A.TXT lies in C:\, so the installation goes elsewhere.
    std::vector<std::string> asLines = {"PACK -PSETUP.INI > PACK.OUT", "KORMIDEX -UC:\\OUT\\ < KEYS.TXT > UNPACK.OUT"};
    dosbox::AppendSaveErrorlevel(&asLines, "UNPACK.RC");
    dosbox::DosboxResult r = dosbox::RunDosBatch(c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;
    EXPECT_NE(std::string::npos, c.Read("UNPACK.OUT").find("Insert disk: Disk 1")) << "the prompt path was reached";

    std::stringstream ss(c.Read("STACK.TXT"));
    long nRuns = 0, nDeepest = 0, n = 0;
    while (ss >> n) {
        ++nRuns;
        nDeepest = std::max(nDeepest, n);
    }
    EXPECT_EQ(2, nRuns);
    std::printf("deepest stack use %ld of %ld bytes\n", nDeepest, nStackSize);
    // Keep 1 KiB free for interrupt handlers that run on the program's stack.
    EXPECT_LE(nDeepest, nStackSize - 1024);
}

}  // namespace
