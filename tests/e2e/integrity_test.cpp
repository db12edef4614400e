// The checksum trailer through the process: a package packed by the
// program, then tested (-T), listed (-L) and installed as it is, with one
// byte flipped, with its trailer damaged and with its trailer stripped.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

const std::string kA = "alpha\r\n";
// At 70000 bytes the size does not fit in 16 bits, so its record needs more than the low half of
// the 4-byte size field.
const std::string kBig = Pattern(70000, 4);

// Packs two files and two commands with the program itself; the package.
std::string PackedPackage()
{
    // The directory goes away when this function returns; only the package's bytes outlive it.
    TempDir dir;
    WriteFile(dir / "pack.exe", PlaceholderStub());
    WriteFile(dir / "A.TXT", kA);
    WriteFile(dir / "BIG.BIN", kBig);
    WriteFile(dir / "SETUP.INI", CrLf({"[files]", "File1=A.TXT", "File2=BIG.BIN", "[Command1]",
                                       "CmdDisk=Disk 2", "CmdNeedFiles=NEED.DAT", "CmdLine=make RAN.TXT",
                                       "[Command2]", "CmdLine=copy A.TXT B.TXT"}));
    RunOptions opts;
    opts.strCwd = dir.Path();
    opts.args = {"-PSETUP.INI"};
    Result r = RunPack(opts);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns a string.
    EXPECT_EQ(0, r.nStatus) << r.strErr;
    return ReadFile(dir / "KORMIDEX.EXE").value_or("");
}

// Runs the program with args in a directory that holds only strPackage.
struct Outcome {
    // Members are initialized in the order declared, so dir has to stay above strLog, which is
    // built from it.
    TempDir dir;
    std::string strLog = dir / "log";
    Result r;
    Lines after;

    Outcome(const std::string& strPackage, const std::vector<std::string>& args)
    {
        // The package gets a directory of its own. The shell script and its log lie one level up,
        // so the listing taken after the run shows just the package and what the program itself
        // left beside it.
        MakeDir(dir / "inst");
        WriteFile(dir / "inst/KORMIDEX.EXE", strPackage);
        RunOptions opts;
        opts.strCwd = dir / "inst";
        opts.args = args;
        opts.env["COMSPEC"] = WriteRecordingShell(dir / "sh", strLog);
        // The run happens inside the constructor, so a test that needs further files in place
        // beforehand cannot use this type and sets up its own directory.
        r = RunPack(opts);
        after = ListDir(dir / "inst");
    }
};

std::string Flip(std::string s, size_t nAt)
{
    // Exclusive-or with 1 changes the byte whatever its value, and a CRC-32 detects every
    // single-bit change. nAt must lie inside the string.
    s[nAt] = static_cast<char>(s[nAt] ^ 0x01);
    return s;
}

TEST(Integrity, PackWritesTheTrailerBehindThePayload)
{
    const std::string strPackage = PackedPackage();
    const std::vector<Carried> files = {{"A.TXT", kA}, {"BIG.BIN", kBig}};
    EXPECT_TRUE(SameBytes(Package(PlaceholderStub(), files,
                                  {{"Disk 2", "NEED.DAT", "make RAN.TXT"}, {"", "", "copy A.TXT B.TXT"}}),
                          strPackage));
    // The trailer's fields at their offsets, stated without the builder.
    const size_t nEnd = strPackage.size() - TrailerSize(2);
    const size_t nStart = nEnd - kA.size() - kBig.size();
    // Stub, 25 fixed bytes, two file records of 19, two command records of 576, the payload and
    // the trailer: 25 + 38 + 1152 + 7 + 70000 + 30 = 71252 bytes beyond the stub. ASSERT stops
    // here on a wrong size, before the offsets below are used.
    ASSERT_EQ(strPackage.size(), PlaceholderStub().size() + 25 + 2 * 19 + 2 * 576 + kA.size() + kBig.size() + 30);
    EXPECT_EQ("KXCK", strPackage.substr(nEnd, 4));
    EXPECT_EQ(Le32(Crc32(kA)), strPackage.substr(nEnd + 4, 4));
    EXPECT_EQ(Le32(Crc32(kBig)), strPackage.substr(nEnd + 8, 4));
    // The head checksum covers all bytes from the start of the stub up to the payload, so the file
    // and command records are included.
    EXPECT_EQ(Le32(Crc32(strPackage.substr(0, nStart))), strPackage.substr(nEnd + 12, 4));
    // The footer repeats the mark and then stores the number of files and the offset at which the
    // trailer starts.
    EXPECT_EQ("KXCK" + Le16(2) + Le32(static_cast<uint32_t>(nEnd)), strPackage.substr(nEnd + 16, 10));
    // The last field covers the 26 trailer bytes before it: the mark (4), two file checksums (8),
    // the head checksum (4) and the footer (10).
    EXPECT_EQ(Le32(Crc32(strPackage.substr(nEnd, 26))), strPackage.substr(nEnd + 26, 4));
}

TEST(Integrity, TestModeVerdictsAndStatuses)
{
    const std::string strGood = PackedPackage();
    const size_t nTrailer = TrailerSize(2);
    // Offset of the first byte of BIG.BIN, which is carried last and so ends where the trailer
    // starts.
    const size_t nBig = strGood.size() - nTrailer - kBig.size();
    const std::string strStripped = strGood.substr(0, strGood.size() - nTrailer);
    struct Row {
        const char* szName;
        std::string strPackage;
        int nStatus;
        std::string strOut;
        std::string strErr;
    };
    // Status 13 means that the trailer is sound but a checksum in it does not match; status 2
    // means that the trailer itself cannot be used, and then no file line is printed at all. A
    // damaged head still leaves both files "ok", as they have checksums of their own. Cutting 10
    // bytes leaves 20 of the trailer's 30.
    const std::vector<Row> rows = {
        {"whole package", strGood, 0,
         "file \"A.TXT\" 7 bytes: ok\nfile \"BIG.BIN\" 70000 bytes: ok\n", ""},
        {"one payload byte flipped", Flip(strGood, nBig + 40000), 13,
         "file \"A.TXT\" 7 bytes: ok\nfile \"BIG.BIN\" 70000 bytes: damaged\n",
         "\"BIG.BIN\" is damaged: its checksum does not match\n"},
        {"one stub byte flipped", Flip(strGood, 3), 13,
         "file \"A.TXT\" 7 bytes: ok\nfile \"BIG.BIN\" 70000 bytes: ok\n",
         "\"KORMIDEX.EXE\" is damaged: the checksum of its head does not match\n"},
        {"trailer stripped", strStripped, 0,
         "file \"A.TXT\" 7 bytes: not checked: no checksums\n"
         "file \"BIG.BIN\" 70000 bytes: not checked: no checksums\n",
         ""},
        {"trailer's own check damaged", Flip(strGood, strGood.size() - 1), 2, "",
         "\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n"},
        {"trailer cut short", strGood.substr(0, strGood.size() - 10), 2, "",
         "\"KORMIDEX.EXE\" is not a valid package: it ends inside its checksum trailer\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        // The switch is accepted in either case, with the same verdict.
        for (const char* szSwitch : {"-T", "-t"}) {
            Outcome run(row.strPackage, {szSwitch});
            EXPECT_FALSE(run.r.bTimedOut);
            EXPECT_EQ(row.nStatus, run.r.nStatus);
            EXPECT_EQ(row.strOut, run.r.strOut);
            EXPECT_EQ(row.strErr, run.r.strErr);
            EXPECT_EQ(Lines{"KORMIDEX.EXE"}, run.after) << "test mode wrote a file";
            // The log is created by the first call of the interpreter, so its absence shows that
            // not even a "cls" was run.
            EXPECT_FALSE(Exists(run.strLog)) << "test mode ran the interpreter";
        }
    }
}

TEST(Integrity, ListModeOutputIsExact)
{
    const std::string strGood = PackedPackage();
    // Shared by the rows that succeed; only the closing "checksums:" line depends on the trailer.
    const std::string strListing =
        "file \"A.TXT\" 7 bytes\n"
        "file \"BIG.BIN\" 70000 bytes\n"
        "command 1: disks \"Disk 2\" needs \"NEED.DAT\" runs \"make RAN.TXT\"\n"
        "command 2: disks \"\" needs \"\" runs \"copy A.TXT B.TXT\"\n";
    struct Row {
        const char* szName;
        std::string strPackage;
        int nStatus;
        std::string strOut;
    };
    // The byte 20 from the end is trailer offset 10, inside the stored checksum of BIG.BIN. The
    // listing is then refused as a whole, with nothing on standard output.
    const std::vector<Row> rows = {
        {"with checksums", strGood, 0, strListing + "checksums: yes\n"},
        {"trailer stripped", strGood.substr(0, strGood.size() - TrailerSize(2)), 0,
         strListing + "checksums: no\n"},
        {"trailer damaged", Flip(strGood, strGood.size() - 20), 2, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        Outcome run(row.strPackage, {"-l"});
        EXPECT_EQ(row.nStatus, run.r.nStatus);
        EXPECT_EQ(row.strOut, run.r.strOut);
        if (row.nStatus == 0) {
            EXPECT_EQ("", run.r.strErr);
        } else {
            ExpectOneErrorLine(run.r, "its checksum trailer is damaged");
        }
        EXPECT_EQ(Lines{"KORMIDEX.EXE"}, run.after) << "list mode wrote a file";
        EXPECT_FALSE(Exists(run.strLog)) << "list mode ran the interpreter";
    }
}

// A listing that cannot reach standard output (a full disk, a closed
// handle) is a failed write, not a listing shown.
TEST(Integrity, ListingThatCannotBeWrittenIsAFailure)
{
    TempDir dir;
    WriteFile(dir / "KORMIDEX.EXE", PackedPackage());
    struct Row {
        const char* szName;
        const char* szMode;
        const char* szRedirect;
    };
    const std::vector<Row> rows = {
        {"-L into a full device", "-L", ">/dev/full"},
        {"-T into a full device", "-T", ">/dev/full"},
        {"-L with standard output closed", "-L", ">&-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        RunOptions opts;
        opts.strCwd = dir.Path();
        // With "sh -c", the argument after the script becomes $0, here the program's path, so that
        // path needs no quoting inside the script. exec replaces the shell, so the status seen is
        // the program's own.
        opts.args = {"-c", std::string("exec \"$0\" ") + row.szMode + " " + row.szRedirect, PackExe()};
        Result r = support::Run("/bin/sh", opts);
        EXPECT_EQ(6, r.nStatus);
        // The helper's check for empty standard output holds here because the redirection sends
        // the program's output elsewhere.
        ExpectOneErrorLine(r, "cannot write to standard output");
    }
}

TEST(Integrity, DamagedPackageInstallsNothingAndRunsNothing)
{
    const std::string strGood = PackedPackage();
    const size_t nBig = strGood.size() - TrailerSize(2) - kBig.size();
    struct Row {
        const char* szName;
        std::string strPackage;
        int nStatus;
        std::string strErr;
    };
    // The first three flips hit data that a checksum covers: the start of A.TXT, the end of
    // BIG.BIN and the last byte before the payload. The other two hit the trailer at offsets 5
    // (the checksum of A.TXT) and 22 (the footer's stored offset), which its own check covers, so
    // they give status 2.
    const std::vector<Row> rows = {
        {"first payload byte flipped", Flip(strGood, nBig - kA.size()), 13,
         "\"A.TXT\" is damaged: its checksum does not match\n"},
        {"last payload byte flipped", Flip(strGood, nBig + kBig.size() - 1), 13,
         "\"BIG.BIN\" is damaged: its checksum does not match\n"},
        {"command table byte flipped", Flip(strGood, nBig - kA.size() - 1), 13,
         "\"KORMIDEX.EXE\" is damaged: the checksum of its head does not match\n"},
        {"stored checksum flipped", Flip(strGood, strGood.size() - TrailerSize(2) + 5), 2,
         "\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n"},
        {"footer flipped", Flip(strGood, strGood.size() - 8), 2,
         "\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        // No arguments means install. A good package would log "-c cls" first, so the empty log
        // below shows that the damage is found before any command.
        Outcome run(row.strPackage, {});
        EXPECT_FALSE(run.r.bTimedOut);
        EXPECT_EQ(row.nStatus, run.r.nStatus);
        EXPECT_EQ("", run.r.strOut);
        EXPECT_EQ(row.strErr, run.r.strErr);
        EXPECT_EQ(Lines{"KORMIDEX.EXE"}, run.after) << "an extracted file was left behind";
        EXPECT_EQ(Lines{}, ReadLog(run.strLog)) << "the interpreter ran";
    }
}

// The size of BIG.BIN in its record grown by nBy: the payload then runs into
// the trailer, or up to the end of the file.
std::string WithBigSizeGrown(const std::string& strPackage, uint32_t nBy)
{
    // 23 bytes lie between the stub and the first file record. Skipping that record (19) and the
    // 15 bytes ahead of the size in the second one leads to BIG.BIN's 4-byte size.
    const size_t nSize = PlaceholderStub().size() + 23 + 19 + 15;
    std::string s = strPackage;
    s.replace(nSize, 4, Le32(static_cast<uint32_t>(kBig.size()) + nBy));
    return s;
}

TEST(Integrity, FooterAtTheEndMakesAMovedTrailerDamage)
{
    const std::string strGood = PackedPackage();
    const uint32_t ulTrailer = TrailerSize(2);
    // With a trailer of 30 bytes the growth is 1, 16, 29 and 30: the payload ends one byte into
    // the trailer, right at the footer, one byte before the end of the file, and exactly at its
    // end. The changed size also breaks the head checksum, yet status 2 is expected and not 13, so
    // the trailer verdict has to come first.
    for (uint32_t nBy : {1u, ulTrailer - 14, ulTrailer - 1, ulTrailer}) {
        SCOPED_TRACE("size grown by " + std::to_string(nBy));
        const std::string strPackage = WithBigSizeGrown(strGood, nBy);
        for (const char* szMode : {"", "-T"}) {
            SCOPED_TRACE(*szMode ? szMode : "install");
            // An empty mode has to become an empty list; passed on as it is, it would be an
            // argument of zero length.
            Outcome run(strPackage, *szMode ? std::vector<std::string>{szMode} : std::vector<std::string>{});
            EXPECT_FALSE(run.r.bTimedOut);
            EXPECT_EQ(2, run.r.nStatus);
            EXPECT_EQ("", run.r.strOut);
            EXPECT_EQ("\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n", run.r.strErr);
            EXPECT_EQ(Lines{"KORMIDEX.EXE"}, run.after) << "a file was extracted";
            EXPECT_EQ(Lines{}, ReadLog(run.strLog)) << "the interpreter ran";
        }
    }
}

TEST(Integrity, PackageWithoutTrailerStillInstalls)
{
    const std::string strGood = PackedPackage();
    const std::string strStripped = strGood.substr(0, strGood.size() - TrailerSize(2));
    for (const std::string* p : {&strGood, &strStripped}) {
        SCOPED_TRACE(p == &strGood ? "with trailer" : "trailer stripped");
        TempDir dir;
        MakeDir(dir / "inst");
        WriteFile(dir / "inst/KORMIDEX.EXE", *p);
        // The first command needs this file. With it in place the install has no reason to stop at
        // the disk prompt, where nobody would answer.
        WriteFile(dir / "inst/NEED.DAT", "needed");
        RunOptions opts;
        opts.strCwd = dir / "inst";
        opts.env["COMSPEC"] = WriteRecordingShell(dir / "sh", dir / "log");
        Result r = RunPack(opts);
        EXPECT_EQ(0, r.nStatus) << r.strErr;
        EXPECT_EQ("", r.strErr);
        EXPECT_EQ((Lines{"-c cls", "-c make RAN.TXT", "-c copy A.TXT B.TXT", "-c cls"}), ReadLog(dir / "log"));
        // B.TXT is a copy made by the second command, so its contents show that A.TXT was
        // extracted intact before the commands ran.
        EXPECT_EQ(kA, ReadFile(dir / "inst/B.TXT").value_or("<missing>"));
    }
}

}  // namespace
}  // namespace e2e
