// Compressed packages through the process: the layout pack writes (read
// back with zlib), installs that give back every file byte for byte, -L and
// -T, damaged streams and size tables, the refusals of pack, and a reader
// built before compressed packages refusing one.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <map>

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

// The thousand lines differ only in a number that starts over after 97 of them, so the text
// deflates to well under a fifth, which the size checks below rely on. It is 49,890 bytes long;
// tests that cut pieces out of it must stay inside that.
const std::string kText = [] {
    std::string s;
    for (int i = 0; i < 1000; ++i)
        s += "Line " + std::to_string(i % 97) + " of the read-me text, as vendors ship it.\r\n";
    return s;
}();

// A pack directory: the stub, the files and the script.
struct PackDir {
    TempDir dir;

    // The default stub carries the tag that compressed packages need. Tests of plain packages and
    // of refusals pass another one.
    explicit PackDir(const std::string& strStub = TaggedStub()) { WriteFile(dir / "pack.exe", strStub); }
    void Put(const std::string& strName, const std::string& strBytes) const { WriteFile(dir / strName, strBytes); }
    // Writes the script anew on each call and leaves the other files alone, so one directory can
    // be packed repeatedly, with an earlier KORMIDEX.EXE still in place. The caller has to check
    // the status in the result.
    Result Pack(const Lines& script) const
    {
        WriteFile(dir / "SETUP.INI", CrLf(script));
        RunOptions opts;
        opts.strCwd = dir.Path();
        opts.args = {"-PSETUP.INI"};
        // Zopfli's search is slow under the sanitizers' allocator.
        opts.nTimeoutMs = 60000;
        return RunPack(opts);
    }
    // Gives an empty string when there is no package, so that a comparison fails instead of the
    // read throwing.
    std::string Package() const { return ReadFile(dir / "KORMIDEX.EXE").value_or(""); }
};

// Runs a program on strPackage in a fresh directory "inst", with a shell as
// COMSPEC that records its lines and, for "keep", copies every file of the
// target T into "kept" beside "inst".
struct Outcome {
    // The order of these members matters: strLog is initialised from dir, so dir has to be
    // declared first.
    TempDir dir;
    std::string strLog = dir / "log";
    Result r;

    // The run is over when the constructor returns; the methods below then read what it left
    // behind. szProgram lets a test put another build in place of the current one.
    Outcome(const std::string& strPackage, const std::vector<std::string>& args, const char* szProgram = PackExe())
    {
        MakeDir(dir / "inst");
        MakeDir(dir / "kept");
        WriteFile(dir / "inst/KORMIDEX.EXE", strPackage);
        // The program calls the shell as "-c command", so $2 is the command. The extracted files
        // are removed before the run returns, which makes the copy taken by "keep" the one view of
        // them. Its relative paths need inst as the working directory and T as the target, hence
        // -UT in the installs below.
        WriteFile(dir / "sh", "#!/bin/sh\necho \"$*\" >> '" + strLog + "'\n"
                              "[ \"$2\" = keep ] && cp -p T/* ../kept/\nexit 0\n");
        chmod((dir / "sh").c_str(), 0755);
        RunOptions opts;
        opts.strCwd = dir / "inst";
        opts.args = args;
        opts.env["COMSPEC"] = dir / "sh";
        r = support::Run(szProgram, opts);
    }
    Lines Log() const { return ReadLog(strLog); }
    Lines Inst() const { return ListDir(dir / "inst"); }
    std::string Kept(const std::string& strName) const { return ReadFile(dir / ("kept/" + strName)).value_or("<missing>"); }
};

// Takes the bytes by value, so the caller's package stays whole. The exclusive or changes the byte
// for any mask but zero; nAt must lie inside the string.
std::string Flip(std::string s, size_t nAt, unsigned char bMask = 0x10)
{
    s[nAt] = static_cast<char>(s[nAt] ^ bMask);
    return s;
}

// Each byte goes through unsigned char first, because a plain char above 0x7F may be negative and
// would spread ones over the higher bits. The bytes 13 00 00 00 (hexadecimal) give 19. Four bytes
// must be left at n.
uint32_t Le32At(const std::string& s, size_t n)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(s[n]))
           | static_cast<uint32_t>(static_cast<unsigned char>(s[n + 1])) << 8
           | static_cast<uint32_t>(static_cast<unsigned char>(s[n + 2])) << 16
           | static_cast<uint32_t>(static_cast<unsigned char>(s[n + 3])) << 24;
}

TEST(CompressedPack, LayoutReadBackByteByByte)
{
    // The three files cover the three ways to end up in the payload: one that shrinks and is
    // deflated, one that does not and is stored, and one that adds no bytes at all.
    PackDir src;
    const std::string strRandom = Pattern(20000, 3);
    src.Put("README.TXT", kText);
    src.Put("RANDOM.BIN", strRandom);
    src.Put("EMPTY.TXT", "");
    ASSERT_EQ(0, src.Pack({"[Package]", "Compress=yes", "[files]", "f=README.TXT", "f=RANDOM.BIN", "f=EMPTY.TXT",
                           "[Command1]", "CmdLine=keep"})
                     .nStatus);
    const std::string s = src.Package();
    const std::string strStub = TaggedStub();
    // From here n walks the head: past the stub, then past the 21-byte marker to the record count.
    // The count is 4 because the size table takes a record in front of the three files. A wrong
    // marker or count would make the offsets below meaningless, hence the ASSERTs.
    size_t n = strStub.size();
    ASSERT_EQ(PackageMarker(), s.substr(n, 21));
    n += 21;
    ASSERT_EQ(Le16(4), s.substr(n, 2));
    // Record 0: no name, type 3, the size table's 4 + 5 x 3 bytes.
    EXPECT_EQ(std::string(13, '\0') + Le16(3) + Le32(19), s.substr(n + 2, 19));
    // The payload starts behind the count (2), four records of 19 bytes, and a further 2 and 576
    // bytes, which is n + 656. The size table comes first in it, with five bytes for each file:
    // the original size, then the method, 8 for deflated and 0 for stored.
    const std::string strSizes = s.substr(n + 2 + 4 * 19 + 2 + 576, 19);
    EXPECT_EQ("KXSZ" + Le32(static_cast<uint32_t>(kText.size())) + std::string(1, '\x08') + Le32(20000)
                  + std::string(1, '\0') + Le32(0) + std::string(1, '\0'),
              strSizes);
    // A record is 13 bytes of name, 2 of type and 4 of size, so the size of the second record is
    // at offset 19 + 15. It is the stored size; the original one is in the size table.
    const uint32_t ulDeflated = Le32At(s, n + 2 + 19 + 15);
    EXPECT_EQ("README.TXT" + std::string(3, '\0') + Le16(2), s.substr(n + 2 + 19, 15));
    EXPECT_LT(ulDeflated, kText.size() / 5);
    EXPECT_EQ(FileRecord("RANDOM.BIN", 20000), s.substr(n + 2 + 38, 19)) << "a file that does not shrink is stored";
    EXPECT_EQ(FileRecord("EMPTY.TXT", 0), s.substr(n + 2 + 57, 19));
    const size_t nPayload = n + 2 + 4 * 19 + 2 + 576;
    // The exact sum leaves no room for padding between the files or anything unexplained ahead of
    // the trailer; EMPTY.TXT contributes nothing.
    ASSERT_EQ(s.size(), nPayload + 19 + ulDeflated + 20000 + TrailerSize(4));
    EXPECT_EQ(kText, ZlibInflate(s.substr(nPayload + 19, ulDeflated)).value_or("<damaged>"));
    EXPECT_TRUE(SameBytes(strRandom, s.substr(nPayload + 19 + ulDeflated, 20000)));
    // The trailer: the size table's CRC, the originals' CRCs, the head's.
    const size_t nEnd = s.size() - TrailerSize(4);
    // The 34 bytes are the signature (4), four record checksums (16), the checksum of all bytes
    // ahead of the payload (4), the signature again (4), the record count (2) and the offset where
    // the trailer starts (4). The checksum of the empty file is 0.
    EXPECT_EQ("KXCK" + Le32(Crc32(strSizes)) + Le32(Crc32(kText)) + Le32(Crc32(strRandom)) + Le32(0)
                  + Le32(Crc32(s.substr(0, nPayload))) + "KXCK" + Le16(4) + Le32(static_cast<uint32_t>(nEnd)),
              s.substr(nEnd, 34));
    // The same script once more gives the same bytes.
    ASSERT_EQ(0, src.Pack({"[Package]", "Compress=yes", "[files]", "f=README.TXT", "f=RANDOM.BIN", "f=EMPTY.TXT",
                           "[Command1]", "CmdLine=keep"})
                     .nStatus);
    EXPECT_TRUE(SameBytes(s, src.Package()));
}

TEST(CompressedPack, WhereverTheSectionStandsAndInAnyCase)
{
    const Lines files = {"[files]", "f=README.TXT", "f=DATA.BIN"};
    const Lines command = {"[Command1]", "CmdLine=keep"};
    auto Join = [](std::initializer_list<Lines> parts) {
        Lines all;
        for (const Lines& l : parts)
            all.insert(all.end(), l.begin(), l.end());
        return all;
    };
    struct Row {
        const char* szName;
        Lines script;
        bool bCompressed;
    };
    // The first four scripts must all give one and the same package, so neither the section's
    // place nor its spelling may leave a trace in it. In the fifth, yes followed by no ends as no.
    const std::vector<Row> rows = {
        {"before the files", Join({{"[Package]", "Compress=yes"}, files, command}), true},
        {"between files and commands", Join({files, {"[Package]", "Compress=yes"}, command}), true},
        {"behind the commands", Join({files, command, {"[Package]", "Compress=yes"}}), true},
        {"key and value in any case", Join({{"[PACKAGE]", "compress=YES"}, files, command}), true},
        {"the last value counts", Join({{"[Package]", "Compress=yes", "Compress=no"}, files, command}), false},
        {"Compress=no", Join({{"[Package]", "Compress=no"}, files, command}), false},
        {"Compress outside a [Package] section", Join({{"[Other]", "Compress=yes"}, files, command}), false},
    };
    // The two reference packages are made once, one from a script without the section and one with
    // it in front; each row is then compared with one of them byte by byte.
    PackDir plain(PlaceholderStub());
    plain.Put("README.TXT", kText);
    plain.Put("DATA.BIN", Pattern(3000, 9));
    ASSERT_EQ(0, plain.Pack(Join({files, command})).nStatus);
    const std::string strUncompressed = plain.Package();
    PackDir tagged;
    tagged.Put("README.TXT", kText);
    tagged.Put("DATA.BIN", Pattern(3000, 9));
    ASSERT_EQ(0, tagged.Pack(Join({{"[Package]", "Compress=yes"}, files, command})).nStatus);
    const std::string strCompressed = tagged.Package();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        // Rows that must not compress get the stub without the tag. Were the setting taken for yes
        // after all, pack would refuse that stub with status 9 instead of quietly writing a
        // compressed package.
        PackDir src(row.bCompressed ? TaggedStub() : PlaceholderStub());
        src.Put("README.TXT", kText);
        src.Put("DATA.BIN", Pattern(3000, 9));
        Result r = src.Pack(row.script);
        EXPECT_EQ(0, r.nStatus) << r.strErr;
        // Without compression the package is today's, byte for byte.
        EXPECT_TRUE(SameBytes(row.bCompressed ? strCompressed : strUncompressed, src.Package()));
    }
}

TEST(CompressedPack, RefusalsWriteNothingAndKeepTheEarlierPackage)
{
    struct Row {
        const char* szName;
        std::string strStub;
        Lines script;
        std::string strLine;
    };
    // The ZM row keeps the tag and spoils only the first two bytes, so the tag alone does not
    // qualify a stub. Line numbers count from 1 and include section lines: Compress=maybe is the
    // fourth line of its script.
    const std::vector<Row> rows = {
        {"a stub without the tag", PlaceholderStub(), {"[Package]", "Compress=yes", "[files]", "f=A.TXT"},
         "\"pack.exe\" cannot read compressed packages (it has no tag at byte 28); no package was written\n"},
        {"the tag without MZ", "ZM" + TaggedStub().substr(2), {"[Package]", "Compress=yes", "[files]", "f=A.TXT"},
         "\"pack.exe\" cannot read compressed packages (it has no tag at byte 28); no package was written\n"},
        {"a value other than yes or no", TaggedStub(), {"[files]", "f=A.TXT", "[Package]", "Compress=maybe"},
         "pack script \"SETUP.INI\" sets Compress to neither yes nor no on line 4\n"},
        {"blanks are not trimmed", TaggedStub(), {"[Package]", "Compress = yes", "[files]", "f=A.TXT"},
         "pack script \"SETUP.INI\" sets Compress to neither yes nor no on line 2\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        PackDir src(row.strStub);
        src.Put("A.TXT", kText);
        // Recognisable content in place of a package: any write to KORMIDEX.EXE, even one later
        // cut short, would show.
        src.Put("KORMIDEX.EXE", "earlier package");
        Result r = src.Pack(row.script);
        EXPECT_EQ(9, r.nStatus);
        EXPECT_EQ(row.strLine, r.strErr);
        EXPECT_EQ("earlier package", src.Package());
        // The full listing also catches a temporary file left behind by the refused run.
        EXPECT_EQ((Lines{"A.TXT", "KORMIDEX.EXE", "SETUP.INI", "pack.exe"}), ListDir(src.dir.Path()));
    }
}

// The built PACK.EXE carries the tag, so it serves as the stub.
TEST(CompressedPack, TheDosProgramIsAStubThatReadsThem)
{
    const std::optional<std::string> strDos = ReadFile(KORM_DOS_PACK_EXE);
    ASSERT_TRUE(strDos.has_value()) << KORM_DOS_PACK_EXE;
    PackDir src(*strDos);
    src.Put("A.TXT", kText);
    Result r = src.Pack({"[Package]", "Compress=yes", "[files]", "f=A.TXT"});
    EXPECT_EQ(0, r.nStatus) << r.strErr;
    // Stored as it is, the text would add 49,890 bytes to the stub. The limit allows 9,978 for the
    // deflated text and all the tables, so this holds only if it was compressed.
    EXPECT_LT(src.Package().size(), strDos->size() + kText.size() / 5);
}

struct Trip {
    const char* szName;
    // A list of pairs and not a map, because a name may occur twice and the order is that of the
    // script's file lines.
    std::vector<std::pair<std::string, std::string>> files;  // in table order
};

TEST(CompressedInstall, RoundTripsGiveBackEveryFile)
{
    std::vector<std::pair<std::string, std::string>> many;
    // Sizes grow with the index. Every third file is a pattern of 7 bytes times i, so F0.DAT is
    // empty; the others are pieces of the text, up to F299.DAT with 1,495 bytes from offset 3,887.
    for (int i = 0; i < 300; ++i)
        many.push_back({"F" + std::to_string(i) + ".DAT",
                        i % 3 == 0 ? Pattern(static_cast<size_t>(i) * 7, static_cast<uint32_t>(i))
                                   : kText.substr(static_cast<size_t>(i) * 13, static_cast<size_t>(i) * 5)});
    // Adds 2,000 bytes a turn until 9 MiB (9,437,184 bytes) are reached, which gives 9,438,000.
    // The text part returns every 2,000 bytes, within reach of deflate's 32,768-byte window; a
    // pattern returns after 50 turns, or 100,000 bytes, and is out of reach.
    std::string strLarge;
    for (int i = 0; strLarge.size() < 9u << 20; ++i)
        strLarge += Pattern(1000, static_cast<uint32_t>(i % 50)) + kText.substr(0, 1000);
    // REPEAT.BIN repeats at a distance of 33,000 bytes, 232 more than deflate can refer back to,
    // so a match with the previous copy as a whole must not be used. Ten copies make 330,000
    // bytes.
    const std::vector<Trip> trips = {
        {"empty, incompressible, text and a name carried twice",
         {{"EMPTY.TXT", ""}, {"RANDOM.BIN", Pattern(70000, 5)}, {"README.TXT", kText},
          {"TWICE.TXT", "first copy"}, {"TWICE.TXT", kText.substr(100, 5000)}}},
        {"one byte, and a file that repeats across the whole window",
         {{"ONE.TXT", "x"}, {"REPEAT.BIN", [] { std::string s; while (s.size() < 300000) s += Pattern(33000, 1); return s; }()}}},
        {"a large file, compressed a piece at a time", {{"LARGE.BIN", strLarge}}},
        {"many files", many},
    };
    for (const Trip& trip : trips) {
        SCOPED_TRACE(trip.szName);
        PackDir src;
        Lines script = {"[Package]", "Compress=yes", "[files]"};
        // Holds the final content for each name. Both TWICE.TXT entries are packed from the second
        // content, and the target directory can hold one file of that name, so the install is
        // checked by name and not by entry.
        std::map<std::string, std::string> last;
        for (const auto& f : trip.files) {
            src.Put(f.first, f.second);
            script.push_back("File=" + f.first);
            last[f.first] = f.second;
        }
        // A name carried twice is packed from the file as it is now.
        for (const auto& f : last)
            src.Put(f.first, f.second);
        script.insert(script.end(), {"[Command1]", "CmdLine=keep"});
        Result rPack = src.Pack(script);
        ASSERT_EQ(0, rPack.nStatus) << rPack.strErr;

        Outcome test(src.Package(), {"-T"});
        EXPECT_EQ(0, test.r.nStatus) << test.r.strErr;
        // Here the count goes by entries: -T prints a line for each record, so TWICE.TXT is
        // counted twice and the first trip gives five lines.
        EXPECT_EQ(static_cast<int>(trip.files.size()), CountLines(test.r.strOut));
        EXPECT_EQ(std::string::npos, test.r.strOut.find(": damaged"));

        Outcome install(src.Package(), {"-UT"});
        EXPECT_EQ(0, install.r.nStatus) << install.r.strErr;
        EXPECT_EQ("", install.r.strErr);
        // Content of no bytes is expected as "<missing>", the value Kept gives when it gets no
        // file to read. EMPTY.TXT and F0.DAT take this path.
        for (const auto& f : last)
            EXPECT_TRUE(SameBytes(f.second.empty() ? "<missing>" : f.second, install.Kept(f.first))) << f.first;
        EXPECT_EQ((Lines{"KORMIDEX.EXE"}), install.Inst()) << "the extracted files and T are removed";
    }
}

TEST(CompressedInstall, ListAndTestShowOriginalAndStoredSizes)
{
    // The package is put together by the test helpers and not by pack, so a mistake shared by
    // packer and reader cannot cancel out.
    const std::vector<Compressed> files = {Deflated("README.TXT", kText), Stored("RANDOM.BIN", Pattern(999, 2)),
                                           Stored("EMPTY.TXT", "")};
    const std::string strPackage = CompressedPackage(TaggedStub(), files, {{"Disk 2", "B.DAT", "keep"}});
    const size_t nDeflated = files[0].strStored.size();
    const size_t nTotal = kText.size() + 999;
    // The size table's own bytes are in neither sum. The percentage is cut, not rounded: if the
    // text deflated to 1,500 bytes, 2,499 of 50,889 would be 4.91 and show as 4%.
    const size_t nStored = nDeflated + 999;
    Outcome list(strPackage, {"-L"});
    EXPECT_EQ(0, list.r.nStatus) << list.r.strErr;
    EXPECT_EQ(Lf({"file \"README.TXT\" " + std::to_string(kText.size()) + " bytes, deflated to "
                      + std::to_string(nDeflated) + " bytes",
                  "file \"RANDOM.BIN\" 999 bytes, stored in 999 bytes", "file \"EMPTY.TXT\" 0 bytes, stored in 0 bytes",
                  "compressed: " + std::to_string(nTotal) + " bytes in " + std::to_string(nStored) + " ("
                      + std::to_string(nStored * 100 / nTotal) + "%)",
                  "command 1: disks \"Disk 2\" needs \"B.DAT\" runs \"keep\"", "checksums: yes"}),
              list.r.strOut);
    EXPECT_EQ("", list.r.strErr);
    Outcome test(strPackage, {"-T"});
    EXPECT_EQ(0, test.r.nStatus) << test.r.strErr;
    EXPECT_EQ(Lf({"file \"README.TXT\" " + std::to_string(kText.size()) + " bytes: ok",
                  "file \"RANDOM.BIN\" 999 bytes: ok", "file \"EMPTY.TXT\" 0 bytes: ok"}),
              test.r.strOut);
}

TEST(CompressedInstall, DamagedStreamsStopWithThirteenAndTheCleanUp)
{
    // The damaged file stands in the middle on purpose. FIRST.TXT is already extracted when the
    // damage is met and must be removed again, and LAST.TXT shows whether -T goes on.
    const std::vector<Compressed> files = {Deflated("FIRST.TXT", kText.substr(0, 4000)),
                                           Deflated("README.TXT", kText), Deflated("LAST.TXT", "last file, " + kText)};
    const std::string strPackage = CompressedPackage(TaggedStub(), files, {{"", "", "keep"}});
    // README.TXT's stream within the payload.
    const size_t nPayload = TaggedStub().size() + 21 + 2 + 4 * 19 + 2 + 576;
    // The stream of README.TXT lies behind the size table and the stored bytes of FIRST.TXT. All
    // the rows' offsets are counted from here, so a change to the order of the files has to be
    // followed here.
    const size_t nStream = nPayload + SizeTable(files).size() + files[0].strStored.size();
    const size_t nLength = files[1].strStored.size();
    struct Row {
        const char* szName;
        size_t nAt;
        unsigned char bMask;
    };
    // The last byte's low bit is the end-of-block code's (its high bits may
    // be padding, which no reader looks at).
    const std::vector<Row> rows = {
        {"the block header", nStream, 0x10},
        {"inside the code lengths", nStream + 20, 0x10},
        {"the middle of the data", nStream + nLength / 2, 0x10},
        {"the last byte", nStream + nLength - 1, 0x01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        const std::string strDamaged = Flip(strPackage, row.nAt, row.bMask);
        // Makes sure the flipped bit matters. If the stream still inflated to the same text, the
        // row would demand an error for an intact file.
        ASSERT_NE(kText, ZlibInflate(strDamaged.substr(nStream, nLength)).value_or("")) << "zlib finds it damaged";
        Outcome install(strDamaged, {"-UT"});
        EXPECT_EQ(13, install.r.nStatus);
        // The message is the same whether the flip breaks the decoding itself or only yields wrong
        // bytes.
        EXPECT_EQ("\"README.TXT\" is damaged: its checksum does not match\n", install.r.strErr);
        EXPECT_EQ((Lines{}), install.Log()) << "no command runs";
        EXPECT_EQ((Lines{"KORMIDEX.EXE"}), install.Inst()) << "FIRST.TXT and T are removed";

        // -T reads on behind the damaged file.
        Outcome test(strDamaged, {"-T"});
        EXPECT_EQ(13, test.r.nStatus);
        EXPECT_EQ(Lf({"file \"FIRST.TXT\" 4000 bytes: ok",
                      "file \"README.TXT\" " + std::to_string(kText.size()) + " bytes: damaged",
                      "file \"LAST.TXT\" " + std::to_string(kText.size() + 11) + " bytes: ok"}),
                  test.r.strOut);
        EXPECT_EQ("\"README.TXT\" is damaged: its checksum does not match\n", test.r.strErr);
    }
}

TEST(CompressedInstall, BadSizeTablesAreInvalidPackages)
{
    const std::vector<Compressed> files = {Deflated("README.TXT", kText), Stored("DATA.BIN", "data")};
    const std::string strDeflatedSize = Le32(static_cast<uint32_t>(kText.size()));
    struct Row {
        const char* szName;
        std::string strSizeTable;
        int nStatus;
        std::string strLine;
    };
    const std::string strInvalid = "\"KORMIDEX.EXE\" is not a valid package: ";
    // Messages count records from the size table, so README.TXT is record 1 and DATA.BIN record 2.
    // A whole table here has 4 + 2 x 5 = 14 bytes; the short one has 13 and the long one 15. The
    // last method is added as the character '\0', since the string literal "\0" would append
    // nothing.
    const std::vector<Row> rows = {
        {"another signature", "KXSY" + strDeflatedSize + "\x08" + Le32(4) + '\0', 2,
         strInvalid + "file record 0 is no valid size table\n"},
        {"a method this reader does not know", "KXSZ" + strDeflatedSize + "\x09" + Le32(4) + '\0', 2,
         strInvalid + "file record 1 is stored by a method this program cannot read\n"},
        {"a stored file whose sizes differ", "KXSZ" + strDeflatedSize + "\x08" + Le32(5) + '\0', 2,
         strInvalid + "file record 2 has sizes that its method cannot give\n"},
        {"a deflated file of no bytes", "KXSZ" + Le32(0) + "\x08" + Le32(4) + '\0', 2,
         strInvalid + "file record 1 has sizes that its method cannot give\n"},
        {"an original size past 2147483647", "KXSZ" + Le32(0x80000000u) + "\x08" + Le32(4) + '\0', 2,
         strInvalid + "file record 1 has sizes that its method cannot give\n"},
        {"a table one byte short of its records", "KXSZ" + strDeflatedSize + "\x08" + Le32(4), 2,
         strInvalid + "file record 0 is no valid size table\n"},
        {"a table one byte too long", "KXSZ" + strDeflatedSize + "\x08" + Le32(4) + '\0' + '\0', 2,
         strInvalid + "file record 0 is no valid size table\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        const std::string strPackage = CompressedPackage(TaggedStub(), files, {{"", "", "keep"}}, row.strSizeTable);
        // Even -L, which extracts nothing, has to refuse the table before it prints a line.
        for (const char* szMode : {"-UT", "-T", "-L"}) {
            SCOPED_TRACE(szMode);
            Outcome run(strPackage, {szMode});
            EXPECT_EQ(row.nStatus, run.r.nStatus);
            EXPECT_EQ(row.strLine, run.r.strErr);
            EXPECT_EQ("", run.r.strOut);
            EXPECT_EQ((Lines{"KORMIDEX.EXE"}), run.Inst());
        }
    }
    // A size table that does not match its checksum is damage.
    std::string strPackage = CompressedPackage(TaggedStub(), files, {{"", "", "keep"}});
    const size_t nSizes = TaggedStub().size() + 21 + 2 + 3 * 19 + 2 + 576;
    ASSERT_EQ("KXSZ", strPackage.substr(nSizes, 4));
    // This is the second byte of README.TXT's original size, which goes from 49,890 to 53,986. The
    // table stays well formed with a believable size, so the checksum is what gives it away, and
    // the status is 13 instead of 2.
    strPackage = Flip(strPackage, nSizes + 5);
    for (const char* szMode : {"-UT", "-T", "-L"}) {
        SCOPED_TRACE(szMode);
        Outcome run(strPackage, {szMode});
        EXPECT_EQ(13, run.r.nStatus);
        EXPECT_EQ("\"KORMIDEX.EXE\" is damaged: the checksum of its size table does not match\n", run.r.strErr);
        EXPECT_EQ((Lines{"KORMIDEX.EXE"}), run.Inst());
    }
}

// A reader built before compressed packages refuses one before it writes
// anything, in every mode: its record 0 has no name but a size. The packer
// of that build makes today's package from a script with the section.
TEST(CompressedInstall, AnOldReaderRefusesThem)
{
    const std::string strOldDir = KORM_OLD_READER_DIR;
    if (!Exists(strOldDir + "/pack")) {
        std::string strWhy = ReadFile(strOldDir + "/unavailable").value_or("no old reader was built");
        // A skipped test is easily overlooked, so where CI is set a missing old reader counts as a
        // failure.
        if (getenv("CI") != nullptr)
            FAIL() << strWhy;
        GTEST_SKIP() << strWhy;
    }
    PackDir src;
    src.Put("README.TXT", kText);
    ASSERT_EQ(0, src.Pack({"[Package]", "Compress=yes", "[files]", "f=README.TXT", "[Command1]", "CmdLine=keep"})
                     .nStatus);
    const std::string strOld = strOldDir + "/pack";
    for (const char* szMode : {"-UT", "-T", "-L"}) {
        SCOPED_TRACE(szMode);
        Outcome run(src.Package(), {szMode}, strOld.c_str());
        EXPECT_EQ(2, run.r.nStatus);
        // The refusal rests on the thirteen zero bytes in record 0's name field. Giving the size
        // table's record a name would take away what the old reader stumbles over here.
        EXPECT_EQ("\"KORMIDEX.EXE\" is not a valid package: file record 0 has no valid file name\n", run.r.strErr);
        EXPECT_EQ("", run.r.strOut);
        EXPECT_EQ((Lines{}), run.Log());
        EXPECT_EQ((Lines{"KORMIDEX.EXE"}), run.Inst());
    }
    // The same script without the section: the old reader installs it.
    PackDir plain(PlaceholderStub());
    plain.Put("README.TXT", kText);
    ASSERT_EQ(0, plain.Pack({"[files]", "f=README.TXT", "[Command1]", "CmdLine=keep"}).nStatus);
    Outcome run(plain.Package(), {"-UT"}, strOld.c_str());
    EXPECT_EQ(0, run.r.nStatus) << run.r.strErr;
    EXPECT_TRUE(SameBytes(kText, run.Kept("README.TXT")));

    // The old packer ignores the section wherever it stands: the script with
    // it gives the package of the script without it.
    for (const Lines& script : {Lines{"[Package]", "Compress=yes", "[files]", "f=README.TXT", "[Command1]", "CmdLine=keep"},
                                Lines{"[files]", "f=README.TXT", "[Package]", "Compress=yes", "[Command1]", "CmdLine=keep"},
                                Lines{"[files]", "f=README.TXT", "[Command1]", "CmdLine=keep", "[Package]", "Compress=yes"}}) {
        PackDir old(PlaceholderStub());
        old.Put("README.TXT", kText);
        // The script is written by hand because PackDir::Pack would run the current program and
        // not the old one.
        WriteFile(old.dir / "SETUP.INI", CrLf(script));
        RunOptions opts;
        opts.strCwd = old.dir.Path();
        opts.args = {"-PSETUP.INI"};
        Result r = support::Run(strOld, opts);
        EXPECT_EQ(0, r.nStatus) << r.strErr;
        // The package compared with was made by the current program, so this also shows that both
        // builds write the same uncompressed format.
        EXPECT_TRUE(SameBytes(plain.Package(), old.Package()));
    }
}

}  // namespace
}  // namespace e2e
