// The largest packages that PACK.EXE as stub allows, installed inside DOS:
// the most commands with no file, and one command with the most files; and
// the same for compressed packages with PACKZ.EXE as stub, whose file table
// has the size table's record more. The counts come from the stub's size
// and the 32,768-byte head, so they follow the programs as they grow or
// shrink. Each install also measures what the installer holds while a
// command runs with tables that large.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "machines.h"
#include "scenario_support.h"

namespace {

using Names = std::vector<std::string>;
using scenario::CrLf;

enum { MAX_PAYLOAD_START = 32768, MARKER_AND_COUNTS = 25, FILE_RECORD = 19, COMMAND_RECORD = 576 };

// While a command runs the installer keeps the extracted names and the
// command texts compactly, not its tables.
enum { MOST_HELD_WHILE_A_COMMAND_RUNS = 40960 };

struct Shape {
    const char* szName;
    bool bMostFiles;   // one command and the most files; else the most commands and no file
    bool bCompressed;  // Compress=yes, PACKZ.EXE as stub
};

const Shape kShapes[] = {
    {"most commands, no file", false, false},
    {"one command, most files", true, false},
    {"compressed, most commands, no file", false, true},
    {"compressed, one command, most files", true, true},
};

std::string StubBytes(const Shape& shape)
{
    return shape.bCompressed ? scenario::PackzExeBytes() : scenario::PackExeBytes();
}

struct Counts {
    long nFiles = 0;
    long nCommands = 0;
};

// The largest counts of the shape whose head stays within MAX_PAYLOAD_START.
Counts LargestCounts(const Shape& shape, long nStub)
{
    long nRoom = MAX_PAYLOAD_START - nStub - MARKER_AND_COUNTS - (shape.bCompressed ? FILE_RECORD : 0);
    Counts counts;
    if (shape.bMostFiles) {
        counts.nCommands = 1;
        counts.nFiles = (nRoom - COMMAND_RECORD) / FILE_RECORD;
    } else {
        counts.nCommands = nRoom / COMMAND_RECORD;
    }
    return counts;
}

std::string FileName(long i)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "F%04ld.TXT", i);
    return sz;
}

// Each file's text is its number; in a compressed package it is repeated,
// so that the files are deflated, not stored.
std::map<std::string, std::string> Files(const Counts& counts, bool bCompressed)
{
    std::map<std::string, std::string> files;
    for (long i = 0; i < counts.nFiles; ++i) {
        std::string sText = std::to_string(i);
        if (bCompressed)
            for (int n = 0; n < 5; ++n)
                sText += sText;
        files[FileName(i)] = sText;
    }
    return files;
}

// Every command but the last appends its number to C:\LOG.TXT; the last
// runs PROBE.BAT, which records the free memory it sees and lists the
// extracted files.
std::string Script(const Counts& counts, const std::string& sTag, bool bCompressed)
{
    std::vector<std::string> asScript = {"[files]"};
    if (bCompressed)
        asScript.insert(asScript.begin(), {"[Package]", "Compress=yes"});
    for (long i = 0; i < counts.nFiles; ++i)
        asScript.push_back("File=" + FileName(i));
    for (long i = 0; i + 1 < counts.nCommands; ++i)
        asScript.insert(asScript.end(), {"[Command]", "CmdLine=ECHO " + std::to_string(i) + ">>C:\\" + sTag + ".LOG"});
    asScript.insert(asScript.end(), {"[Command]", "CmdLine=C:\\PROBE.BAT " + sTag});
    return CrLf(asScript);
}

// Packs on the host with the shape's stub; returns the exit status and standard error.
scenario::HostRun HostPack(const Shape& shape, const Counts& counts)
{
    dosbox::DosFolder src;
    scenario::WriteFiles(src, Files(counts, shape.bCompressed));
    src.Write("pack.exe", StubBytes(shape));
    src.Write("SETUP.INI", Script(counts, "X", shape.bCompressed));
    return scenario::RunHostPack(src.Path(), {"-PSETUP.INI"});
}

long FreeBytes(const std::string& sOut)
{
    size_t nAt = sOut.find("free ");
    return nAt == std::string::npos ? -1 : std::stol(sOut.substr(nAt + 5));
}

// The names of .TXT files among the lines of s (a listing), upper-cased and
// sorted; an interpreter's "File not found" and empty lines are dropped.
Names SortedLines(const std::string& s)
{
    Names as;
    std::istringstream in(s);
    for (std::string sLine; std::getline(in, sLine);) {
        sLine.erase(std::remove(sLine.begin(), sLine.end(), '\r'), sLine.end());
        sLine.erase(sLine.find_last_not_of(' ') + 1);
        std::transform(sLine.begin(), sLine.end(), sLine.begin(), [](unsigned char ch) { return std::toupper(ch); });
        if (sLine.size() > 4 && sLine.compare(sLine.size() - 4, 4, ".TXT") == 0)
            as.push_back(sLine);
    }
    std::sort(as.begin(), as.end());
    return as;
}

class LargestPackageInDos : public scenario::OnEachMachine {};

// One run on the machine: the probe through the interpreter alone, then
// each shape that is compressed as bCompressed says installed into a folder
// of its own. The installer's standard output stays the console: FreeCOM
// started by a program whose standard output is a file writes nothing, not
// even where its own line redirects.
void InstallTheLargest(scenario::Machine machine, bool bCompressed)
{
    ASSERT_FALSE(scenario::PackExeBytes().empty());
    ASSERT_FALSE(scenario::PackzExeBytes().empty());
    dosbox::DosFolder c;
    c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
    c.Write("PROBE.BAT", CrLf({"@ECHO OFF", "C:\\RTPROBE FREE>>C:\\%1.MEM", "DIR /B C:\\%1>>C:\\%1.LST"}));
    c.MakeDir("ALONE");
    const std::string sInterpreter = machine == scenario::Machine::Dosbox ? "COMMAND" : "%COMSPEC%";
    std::vector<std::string> asLines = {sInterpreter + " /C C:\\PROBE.BAT ALONE"};
    for (size_t i = 0; i < sizeof kShapes / sizeof kShapes[0]; ++i) {
        const Shape& shape = kShapes[i];
        if (shape.bCompressed != bCompressed)
            continue;
        const std::string sTag = "S" + std::to_string(i);
        const std::string sStub = StubBytes(shape);
        Counts counts = LargestCounts(shape, static_cast<long>(sStub.size()));
        {
            SCOPED_TRACE(shape.szName);
            // The shape is the largest: one more file or command does not fit.
            Counts more = counts;
            ++(shape.bMostFiles ? more.nFiles : more.nCommands);
            scenario::HostRun refused = HostPack(shape, more);
            EXPECT_EQ(9, refused.nStatus);
            EXPECT_NE(std::string::npos, refused.sErr.find("more than 32768")) << refused.sErr;
        }
        std::string sPackage =
            scenario::MakePackage(Files(counts, shape.bCompressed), Script(counts, sTag, shape.bCompressed), sStub);
        scenario::WriteFiles(c, {{"KORMIDEX.EXE", sPackage}}, "P" + sTag);
        c.MakeDir(sTag);
        asLines.insert(asLines.end(), {"CD \\P" + sTag, "KORMIDEX -UC:\\" + sTag + "\\"});
        dosbox::AppendSaveErrorlevel(&asLines, "C:\\" + sTag + ".RC");
    }
    asLines.push_back("CD \\");
    dosbox::DosboxOptions options;
    options.nTimeoutSeconds = 240;
    scenario::MachineRun r = scenario::RunBatch(machine, c, asLines, options);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    long nAlone = FreeBytes(c.Exists("ALONE.MEM") ? c.Read("ALONE.MEM") : "");
    ASSERT_GT(nAlone, 0) << r.sLog;
    for (size_t i = 0; i < sizeof kShapes / sizeof kShapes[0]; ++i) {
        const Shape& shape = kShapes[i];
        if (shape.bCompressed != bCompressed)
            continue;
        SCOPED_TRACE(shape.szName);
        const std::string sTag = "S" + std::to_string(i);
        const long nStub = static_cast<long>(StubBytes(shape).size());
        Counts counts = LargestCounts(shape, nStub);
        EXPECT_EQ(0, dosbox::ReadErrorlevel(c, sTag + ".RC")) << r.sLog;
        std::string sExpectedLog;
        for (long n = 0; n + 1 < counts.nCommands; ++n)
            sExpectedLog += std::to_string(n) + "\r\n";
        EXPECT_EQ(sExpectedLog, c.Exists(sTag + ".LOG") ? c.Read(sTag + ".LOG") : "") << "every command ran, in order";
        Names asExtracted;
        for (long n = 0; n < counts.nFiles; ++n)
            asExtracted.push_back(FileName(n));
        ASSERT_TRUE(c.Exists(sTag + ".LST")) << "the last command did not run\n" << r.sLog;
        EXPECT_EQ(asExtracted, SortedLines(c.Read(sTag + ".LST"))) << "every file was there while the command ran";
        EXPECT_EQ(Names{}, c.List(sTag)) << "every extracted file removed";
        long nInPackage = FreeBytes(c.Exists(sTag + ".MEM") ? c.Read(sTag + ".MEM") : "");
        ASSERT_GT(nInPackage, 0) << r.sLog;
        long nHeld = nAlone - nInPackage;
        std::printf("%s: %s, stub %ld bytes, %ld files, %ld commands; free for a command: %ld alone, %ld run by the "
                    "installer; held %ld of at most %d bytes\n",
                    scenario::MachineName(machine).c_str(), shape.szName, nStub, counts.nFiles, counts.nCommands,
                    nAlone, nInPackage, nHeld, MOST_HELD_WHILE_A_COMMAND_RUNS);
        EXPECT_GT(nHeld, 0);
        EXPECT_LE(nHeld, MOST_HELD_WHILE_A_COMMAND_RUNS);
    }
}

TEST_P(LargestPackageInDos, InstallsAndRemovesWhatItExtracted)
{
    KORM_REQUIRE_MACHINE(GetParam());
    InstallTheLargest(GetParam(), false);
}

// The extraction holds the inflater's block beside the largest tables, the
// checksums and the transfer buffer: the free store must still take it.
TEST_P(LargestPackageInDos, CompressedInstallsAndRemovesWhatItExtracted)
{
    KORM_REQUIRE_MACHINE(GetParam());
    InstallTheLargest(GetParam(), true);
}

KORM_RUN_ON_EACH_MACHINE(LargestPackageInDos);

}  // namespace
