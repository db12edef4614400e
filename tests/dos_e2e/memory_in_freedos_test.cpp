// Conventional memory on a real DOS kernel with a real command interpreter:
// what the installer holds while a command runs, and an install where too
// little is left for the interpreter to start. FreeDOS only (DOSBox's
// figure is measured by tests/dos; its shell needs next to no memory).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "dos_test_support.h"
#include "freedos_runner.h"
#include "scenario_support.h"

namespace {

using Names = std::vector<std::string>;
using scenario::CrLf;

enum { MOST_HELD_WHILE_A_COMMAND_RUNS = 36864 };

// KEAT.COM leaves this many paragraphs free (90 KiB): the installer loads
// (about 87 KiB) and, with its transient code and its transfer buffer given
// to the command, holds some 20 KiB, which leaves about 70 KiB for FreeCOM,
// whose exec needs about 81 KiB. (With more, FreeCOM starts but then finds
// no room for its strings, and waits at a prompt.)
const char* const kLowMemoryParagraphs = "5760";

long FreeBytes(const std::string& sOut)
{
    size_t nAt = sOut.find("free ");
    return nAt == std::string::npos ? -1 : std::stol(sOut.substr(nAt + 5));
}

// The console lines between "::NAME." and "::end NAME.", without empty
// lines; a line that the 80-column screen wrapped is joined again.
Names Between(const std::string& sConsole, const std::string& sName)
{
    std::string sStart = "::" + sName + ".\n", sEnd = "::end " + sName + ".\n";
    size_t nFrom = sConsole.find(sStart);
    size_t nTo = nFrom == std::string::npos ? nFrom : sConsole.find(sEnd, nFrom);
    Names asLines;
    if (nTo == std::string::npos)
        return asLines;
    std::istringstream in(sConsole.substr(nFrom + sStart.size(), nTo - nFrom - sStart.size()));
    for (std::string sLine; std::getline(in, sLine);) {
        sLine.erase(sLine.find_last_not_of(' ') + 1);
        bool bWrapped = !asLines.empty() && asLines.back().size() % 80 == 0;
        if (bWrapped)
            asLines.back() += sLine;
        else if (!sLine.empty())
            asLines.push_back(sLine);
    }
    return asLines;
}

// One boot: first the same command run by the installer and through
// COMMAND /C alone (a package of three files and three commands), then the
// memory eater and an install that cannot start the interpreter. The
// installer's standard output is the console: FreeCOM run by a program
// whose standard output is a file writes nothing, not even where its own
// line redirects to.
TEST(MemoryInFreedos, HeldWhileACommandRunsAndTooLittleForTheInterpreter)
{
    KORM_REQUIRE_FREEDOS();
    dosbox::DosFolder c;
    c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
    c.CopyIn(KORM_MEMORY_EATER, "KEAT.COM");
    std::map<std::string, std::string> files = {
        {"ONE.TXT", std::string(5000, 'o')}, {"TWO.TXT", std::string(5000, 'w')}, {"THREE.TXT", std::string(5000, 'h')}};
    std::vector<std::string> asScript = {"[files]", "File=ONE.TXT", "File=TWO.TXT", "File=THREE.TXT"};
    asScript.insert(asScript.end(), {"[Command1]", "CmdLine=ECHO first>>C:\\LOG.TXT", "[Command2]",
                                     "CmdLine=C:\\RTPROBE FREE>>C:\\INPACK.TXT", "[Command3]",
                                     "CmdLine=ECHO third>>C:\\LOG.TXT"});
    scenario::WriteFiles(c, {{"KORMIDEX.EXE", scenario::MakePackage(files, CrLf(asScript))}}, "M");
    // The same package compressed, PACKZ.EXE its stub, holds what differs
    // between the two programs' code that stays and their data and .bss, no
    // more: its size table is never kept, the inflater's blocks are given
    // back behind each file, and the inflater is transient code.
    std::vector<std::string> asCompressed = {"[Package]", "Compress=yes"};
    asCompressed.insert(asCompressed.end(), asScript.begin(), asScript.end());
    for (std::string& sLine : asCompressed)
        if (sLine.find("INPACK.TXT") != std::string::npos)
            sLine = "CmdLine=C:\\RTPROBE FREE>>C:\\INZIP.TXT";
    scenario::WriteFiles(c, {{"KORMIDEX.EXE", scenario::MakePackage(files, CrLf(asCompressed), scenario::PackzExeBytes())}},
                         "Z");
    scenario::WriteFiles(c, {{"KORMIDEX.EXE", scenario::MakePackage(files, CrLf({"[files]", "File=ONE.TXT", "File=TWO.TXT",
                                                                                 "File=THREE.TXT", "[Command1]",
                                                                                 "CmdLine=ECHO ran>>C:\\LOWLOG.TXT"}))}},
                         "L");
    c.MakeDir("MT");
    c.MakeDir("LT");
    c.MakeDir("ZT");
    std::vector<std::string> asLines = {"%COMSPEC% /C C:\\RTPROBE FREE>>C:\\ALONE.TXT", "CD \\M", "KORMIDEX -UC:\\MT\\"};
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\M.RC");
    asLines.insert(asLines.end(), {"CD \\Z", "KORMIDEX -UC:\\ZT\\"});
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\Z.RC");
    asLines.insert(asLines.end(), {"C:\\KEAT " + std::string(kLowMemoryParagraphs),
                                   "CD \\L", "ECHO ::low.", "KORMIDEX -UC:\\LT\\"});
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\L.RC");
    asLines.insert(asLines.end(), {"ECHO ::end low.", "CD \\"});
    freedos::FreedosResult r = freedos::RunFreedosBatch(c, asLines);
    ASSERT_TRUE(r.bFinished) << r.Diagnosis();

    {
        SCOPED_TRACE("memory held while a command runs");
        ASSERT_EQ(0, dosbox::ReadErrorlevel(c, "M.RC")) << r.Diagnosis();
        EXPECT_EQ("first\r\nthird\r\nfirst\r\nthird\r\n", c.Exists("LOG.TXT") ? c.Read("LOG.TXT") : "")
            << "both packages ran their commands";
        long nAlone = FreeBytes(c.Exists("ALONE.TXT") ? c.Read("ALONE.TXT") : "");
        long nInPackage = FreeBytes(c.Exists("INPACK.TXT") ? c.Read("INPACK.TXT") : "");
        ASSERT_GT(nAlone, 0) << r.Diagnosis();
        ASSERT_GT(nInPackage, 0) << "the command inside the package did not run\n" << r.Diagnosis();
        long nHeld = nAlone - nInPackage;
        std::printf("FreeDOS: free for a command: %ld alone, %ld run by the installer; held %ld of at most %d bytes\n",
                    nAlone, nInPackage, nHeld, MOST_HELD_WHILE_A_COMMAND_RUNS);
        EXPECT_GT(nHeld, 0);
        EXPECT_LE(nHeld, MOST_HELD_WHILE_A_COMMAND_RUNS);

        ASSERT_EQ(0, dosbox::ReadErrorlevel(c, "Z.RC")) << r.Diagnosis();
        long nInCompressed = FreeBytes(c.Exists("INZIP.TXT") ? c.Read("INZIP.TXT") : "");
        ASSERT_GT(nInCompressed, 0) << "the command inside the compressed package did not run\n" << r.Diagnosis();
        long nCodeMore =
            MapSymbol(KORM_PACKZ_IMAGE, "__resident_bytes") - MapSymbol(KORM_PACK_IMAGE, "__resident_bytes");
        long nDataMore = MapSymbol(KORM_PACKZ_IMAGE, "__bss_end") - MapSymbol(KORM_PACK_IMAGE, "__bss_end");
        std::printf("FreeDOS: held %ld bytes while a command of the same package compressed runs, PACKZ.EXE its "
                    "stub (its code that stays %ld bytes longer, its data and .bss %ld)\n",
                    nAlone - nInCompressed, nCodeMore, nDataMore);
        EXPECT_EQ(nHeld + nCodeMore + nDataMore, nAlone - nInCompressed);
        EXPECT_LE(nAlone - nInCompressed, MOST_HELD_WHILE_A_COMMAND_RUNS);
    }
    {
        SCOPED_TRACE("too little memory for the interpreter");
        EXPECT_EQ(12, dosbox::ReadErrorlevel(c, "L.RC")) << r.Diagnosis();
        EXPECT_EQ(Names{}, c.List("LT")) << "the extracted files removed";
        EXPECT_FALSE(c.Exists("LOWLOG.TXT")) << "no command ran";
        EXPECT_EQ((Names{"cannot start the command interpreter \"C:\\FDRUN\\COMMAND.COM\" named by COMSPEC: not enough "
                         "memory to start it; no further command was run"}),
                  Between(r.sConsole, "low"))
            << r.Diagnosis();
    }
}

}  // namespace
