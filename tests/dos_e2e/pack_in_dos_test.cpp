// Pack mode of PACK.EXE inside DOS against the host program on the same
// files: the same package byte for byte, and the same exit status and
// outcome when packing fails.
#include <gtest/gtest.h>

#include <memory>

#include "machines.h"
#include "scenario_support.h"

namespace {

using scenario::CrLf;

// Packs the same inputs twice, once with PACK.EXE in a DOS machine and once with the host program
// in a folder of its own, and compares what the two leave behind. The first test covers a
// successful pack and checks the layout of the package as well; the second runs a table of failing
// inputs. In both, the DOS commands are queued as batch lines and run together by RunBatch, so
// their results can be read only after it has finished.
class PackInDos : public scenario::OnEachMachine {};

TEST_P(PackInDos, WritesThePackageTheHostProgramWrites)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sStub = scenario::PackExeBytes();
    ASSERT_FALSE(sStub.empty()) << KORM_PACK_EXE;
    // A file of three transfer-buffer chunks, an empty file, and a name
    // that the script writes in lower case.
    const std::map<std::string, std::string> files = {
        {"README.TXT", "Read me first.\r\n"},
        {"EMPTY.DAT", ""},
        {"DATA.BIN", scenario::RandomBytes(70000, 1)},
    };
    // EXTRA1.DAT and EXTRA2.DAT are in neither folder, yet status 0 is expected: CmdNeedFiles does
    // not make packing depend on them. [Command3] has no CmdLine and still takes a record, which
    // the size check below counts.
    const std::string sScript = CrLf({
        "; pack script written on DOS",
        "[files]",
        "File1=README.TXT",
        "File2=EMPTY.DAT",
        "File3=data.bin",
        "",
        "[Command1]",
        "CmdLine=mkdir APP",
        "[Command2]",
        "CmdDisk=Disk 1,Disk 2",
        "CmdNeedFiles=EXTRA1.DAT,EXTRA2.DAT",
        "CmdLine=copy EXTRA2.DAT APP",
        "[Command3]",
    });

    dosbox::DosFolder host;
    scenario::WriteFiles(host, files);
    // Packing takes its stub from pack.exe in the current directory. In the DOS folder the same
    // file is also the program that the batch starts.
    host.Write("pack.exe", sStub);
    host.Write("SETUP.INI", sScript);
    scenario::HostRun hostRun = scenario::RunHostPack(host.Path(), {"-PSETUP.INI"});
    ASSERT_EQ(0, hostRun.nStatus) << hostRun.sErr;
    const std::string sHostPackage = host.Read("KORMIDEX.EXE");

    dosbox::DosFolder c;
    scenario::WriteFiles(c, files);
    c.Write("pack.exe", sStub);
    c.Write("SETUP.INI", sScript);
    // An older, longer package: the new one replaces it whole.
    c.Write("KORMIDEX.EXE", scenario::RandomBytes(150000, 9));
    // Redirected straight into a file instead of through AppendWithOutput, which on FreeDOS drops
    // empty lines: a stray CR LF would then go unnoticed.
    std::vector<std::string> asLines = {"PACK -PSETUP.INI > PACK.OUT"};
    dosbox::AppendSaveErrorlevel(&asLines, "PACK.RC");
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "PACK.RC"));
    EXPECT_EQ("", c.Read("PACK.OUT")) << "pack mode prints nothing on standard output";
    ASSERT_TRUE(c.Exists("KORMIDEX.EXE"));
    const std::string sDosPackage = c.Read("KORMIDEX.EXE");
    // Compared inside EXPECT_TRUE so that a mismatch reports the two sizes instead of printing
    // both binaries.
    EXPECT_TRUE(sDosPackage == sHostPackage)
        << "DOS package " << sDosPackage.size() << " bytes, host package " << sHostPackage.size() << " bytes";
    EXPECT_FALSE(c.Exists("KORMIDEX.$$$")) << "the new package was left under its own name";
    // Both agree on a whole package: stub, marker, 3 + 3 records, payload,
    // checksum trailer.
    const size_t nTrailer = scenario::TrailerSize(3);
    // 19 bytes for each file and 576 for each command; the 16 bytes are README.TXT, and EMPTY.DAT
    // adds none. Between stub and trailer that makes 25 + 57 + 1728 + 16 + 70000 = 71826 bytes.
    EXPECT_EQ(sStub.size() + 25 + 3 * 19 + 3 * 576 + 16 + 70000 + nTrailer, sDosPackage.size());
    EXPECT_EQ(sStub, sDosPackage.substr(0, sStub.size()));
    EXPECT_EQ(scenario::PackageMarker(), sDosPackage.substr(sStub.size(), 21));
    // The payload follows the order of the script, not that of the map, so DATA.BIN, listed last,
    // ends right where the trailer begins.
    EXPECT_EQ(files.at("DATA.BIN"), sDosPackage.substr(sDosPackage.size() - nTrailer - 70000, 70000));
}

struct PackFailure {
    const char* szName;
    std::map<std::string, std::string> files;  // pack.exe included where the row has a stub
    const char* szArgument;
    // Expected of both programs: each is checked against this number, so a change that hits both
    // alike still fails.
    int nStatus;
    bool bPackage;  // a KORMIDEX.EXE is there afterwards
};

TEST_P(PackInDos, FailuresEndWithTheHostProgramsStatusAndPackage)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sStub = scenario::PackExeBytes();
    const std::string sOld = "an earlier package";
    // GONE.TXT is in no row's files. It stands between two files that exist, so the payload shows
    // whether B.TXT still follows A.TXT directly.
    const std::string sListing = CrLf({"[files]", "F1=A.TXT", "F2=GONE.TXT", "F3=B.TXT", "[Command]", "CmdLine=ECHO"});
    // The position of a row is its directory number, and the checks at the end name R0 to R5
    // outright, so a new row belongs at the end. Only R1 writes a new package although it fails.
    // The NUL row passes the length 13 (8 + 2 + 1 + 2) because the string would otherwise end at
    // the NUL.
    const std::vector<PackFailure> rows = {
        {"MissingScriptLeavesTheEarlierPackage", {{"pack.exe", sStub}, {"KORMIDEX.EXE", sOld}}, "-PNONE.INI", 7,
         true},
        {"MissingListedFileIsCarriedAsAnEmptyRecord",
         {{"pack.exe", sStub}, {"SETUP.INI", sListing}, {"A.TXT", "aaa"}, {"B.TXT", "bb"}}, "-PSETUP.INI", 8, true},
        {"MissingStubLeavesTheEarlierPackage",
         {{"SETUP.INI", CrLf({"[files]", "F1=A.TXT"})}, {"A.TXT", "aaa"}, {"KORMIDEX.EXE", sOld}}, "-PSETUP.INI",
         10, true},
        {"TooLongANameLeavesTheEarlierPackage",
         {{"pack.exe", sStub}, {"SETUP.INI", CrLf({"[files]", "F1=ABCDEFGHI.TXT"})}, {"KORMIDEX.EXE", sOld}},
         "-PSETUP.INI", 9, true},
        {"DeviceNameLeavesTheEarlierPackage",
         {{"pack.exe", sStub}, {"SETUP.INI", CrLf({"[files]", "F1=AUX.TXT", "[Command]", "CmdLine=ECHO"})},
          {"KORMIDEX.EXE", sOld}},
         "-PSETUP.INI", 9, true},
        {"NulByteLeavesTheEarlierPackage",
         {{"pack.exe", sStub}, {"SETUP.INI", CrLf({"[Command]", std::string("CmdLine=EC\0HO", 13)})},
          {"KORMIDEX.EXE", sOld}},
         "-PSETUP.INI", 9, true},
        {"MissingStubWritesNothing", {{"SETUP.INI", CrLf({"[files]", "F1=A.TXT"})}, {"A.TXT", "aaa"}},
         "-PSETUP.INI", 10, false},
    };

    // One DOS session: each row in its own directory C:\Rn, the program run
    // from C:\BIN so that a row can lack its stub.
    dosbox::DosFolder c;
    c.MakeDir("BIN");
    c.Write("BIN/PACK.EXE", sStub);
    std::vector<std::string> asLines;
    // Kept past the loop because the host packages are read only after the DOS session.
    std::vector<std::unique_ptr<dosbox::DosFolder>> hostDirs;
    std::vector<scenario::HostRun> hostRuns;
    // The host program runs at once, while the DOS lines only pile up. Row 1 queues CD \R1, the
    // PACK line, the saving of its status in C:\R1\PACK.RC, and CD \.
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string sDir = "R" + std::to_string(i);
        scenario::WriteFiles(c, rows[i].files, sDir);
        asLines.push_back("CD \\" + sDir);
        asLines.push_back(std::string("C:\\BIN\\PACK ") + rows[i].szArgument + " > PACK.OUT");
        dosbox::AppendSaveErrorlevel(&asLines, "C:\\" + sDir + "\\PACK.RC");
        asLines.push_back("CD \\");

        hostDirs.push_back(std::make_unique<dosbox::DosFolder>());
        scenario::WriteFiles(*hostDirs.back(), rows[i].files);
        hostRuns.push_back(scenario::RunHostPack(hostDirs.back()->Path(), {rows[i].szArgument}));
    }
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    for (size_t i = 0; i < rows.size(); ++i) {
        const PackFailure& row = rows[i];
        SCOPED_TRACE(row.szName);
        std::string sDir = "R" + std::to_string(i);
        const dosbox::DosFolder& host = *hostDirs[i];
        EXPECT_EQ(row.nStatus, hostRuns[i].nStatus) << hostRuns[i].sErr;
        EXPECT_EQ(row.nStatus, dosbox::ReadErrorlevel(c, sDir + "/PACK.RC"));
        EXPECT_EQ("", c.Read(sDir + "/PACK.OUT")) << "messages go to standard error only";
        // Fatal, since the comparison below reads both packages; a mismatch also ends the checks
        // of the later rows.
        ASSERT_EQ(row.bPackage, host.Exists("KORMIDEX.EXE"));
        ASSERT_EQ(row.bPackage, c.Exists(sDir + "/KORMIDEX.EXE"));
        if (row.bPackage) {
            EXPECT_TRUE(host.Read("KORMIDEX.EXE") == c.Read(sDir + "/KORMIDEX.EXE"))
                << "the DOS package differs from the host package";
        }
    }
    // What the rows promise, beyond agreeing with the host.
    EXPECT_EQ(sOld, c.Read("R0/KORMIDEX.EXE"));
    std::string sMissing = c.Read("R1/KORMIDEX.EXE");
    // The missing file keeps its 19-byte record, hence 3 * 19, and is counted in the trailer too.
    // The 5 bytes are "aaa" and "bb".
    const size_t nPayloadEnd = sStub.size() + 25 + 3 * 19 + 576 + 5;
    EXPECT_EQ(nPayloadEnd + scenario::TrailerSize(3), sMissing.size());
    EXPECT_EQ("aaabb", sMissing.substr(nPayloadEnd - 5, 5)) << "the empty record takes no payload bytes";
    EXPECT_EQ(sOld, c.Read("R2/KORMIDEX.EXE"));
    EXPECT_EQ(sOld, c.Read("R3/KORMIDEX.EXE"));
    EXPECT_EQ(sOld, c.Read("R4/KORMIDEX.EXE"));
    EXPECT_EQ(sOld, c.Read("R5/KORMIDEX.EXE"));
}

// This one line serves both tests above; a further TEST_P on the same fixture needs none of its
// own.
KORM_RUN_ON_EACH_MACHINE(PackInDos);

}  // namespace
