// Pack script reader: the file section, the command sections, the refusals
// and the two-pass contract of both readers.
#include <cstring>

#include "pack/script_reader.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;
using unit::FakeTest;

// The helpers below store their script under this name, and the message texts in the name and text
// tables spell it out as "SETUP.INI"; a change here has to be made there too.
const char kScript[] = "SETUP.INI";

// What one command record must hold, in the order disk, needed files, command line in which the
// tables write their braces, as in {"D", "", "run"}.
struct Command {
    std::string sDisk;
    std::string sNeed;
    std::string sCommand;
};

// The outcome of both passes side by side, so that a test can compare what was counted with what
// was filled in.
struct FileRun {
    int rcCount = -1;
    int rcFill = -1;
    uint16_t nCounted = 0;
    uint16_t nFilled = 0;
    std::vector<FILEHEADER> records;
};

struct CommandRun {
    int rcCount = -1;
    int rcFill = -1;
    uint16_t nCounted = 0;
    uint16_t nFilled = 0;
    std::vector<MYEXEDATA> records;
};

// Counting pass, then a filling pass into an array of that many records
// whose bytes are preset to nFill, as the free store may leave them.
FileRun ReadFiles(const std::string& sScript, unsigned char nFill = 0xAA)
{
    fake::PutFile(kScript, sScript);
    FileRun run;
    // With a null array the reader counts and stores no records; the count it gives back sets the
    // size of the array for the second pass.
    run.rcCount = HowManyFilesToPack(kScript, nullptr, &run.nCounted);
    // A script without entries counts 0, and a null pointer in the second call would ask for
    // another counting pass. The spare record keeps the pointer valid.
    run.records.resize(run.nCounted + 1u);  // never an empty (null) array
    std::memset(run.records.data(), nFill, run.records.size() * sizeof(FILEHEADER));
    // The count works in both directions: it goes in as the capacity of the array and comes back
    // as the number of records filled.
    run.nFilled = run.nCounted;
    run.rcFill = HowManyFilesToPack(kScript, run.records.data(), &run.nFilled);
    // Drops the spare record again, so that the size of the vector equals the counted number.
    run.records.resize(run.nCounted);
    return run;
}

// The same two passes for command records. The preset is zero unless a caller asks for another, so
// bytes the reader leaves alone show up just in the tests that pass a preset of their own.
CommandRun ReadCommands(const std::string& sScript, unsigned char nFill = 0)
{
    fake::PutFile(kScript, sScript);
    CommandRun run;
    run.rcCount = HowManyCommandsToPack(kScript, nullptr, &run.nCounted);
    run.records.resize(run.nCounted + 1u);
    std::memset(run.records.data(), nFill, run.records.size() * sizeof(MYEXEDATA));
    run.nFilled = run.nCounted;
    run.rcFill = HowManyCommandsToPack(kScript, run.records.data(), &run.nFilled);
    run.records.resize(run.nCounted);
    return run;
}

// The field holds a string and nothing but zeros behind its NUL.
void ExpectCleanField(const char* pField, size_t nWidth, const std::string& sExpected, const char* szField)
{
    SCOPED_TRACE(szField);
    // Built with an explicit width so that the bytes behind the first NUL are kept; building from
    // the pointer alone would stop there and hide leftovers.
    std::string sField(pField, nWidth);
    size_t nNul = sField.find('\0');
    // Without a NUL the substr calls below would start at npos and throw. The assertion leaves
    // this helper, not the test that called it.
    ASSERT_NE(nNul, std::string::npos) << "field has no NUL";
    EXPECT_EQ(sField.substr(0, nNul), sExpected);
    // For "A.DAT" the NUL is at index 5, so the nWidth - 5 bytes from there to the end of the
    // field must be zero.
    EXPECT_EQ(sField.substr(nNul), std::string(nWidth - nNul, '\0')) << "bytes behind the NUL are not zero";
}

// Supplies the two carried files and the checks of a whole run. A check covers both result codes,
// both counts and then the records field by field.
class ScriptReaderTest : public FakeTest {
protected:
    void SetUp() override
    {
        FakeTest::SetUp();
        // The lengths 3 and 5 differ, so a size taken from the wrong file does not pass unseen.
        fake::PutFile("A.DAT", "aaa");
        fake::PutFile("B.DAT", "bbbbb");
    }

    // The size a record must carry for a name as the fake file system has it.
    static uint32_t SizeOf(const std::string& sName)
    {
        // A name that has no file must still give a record, with size 0. An empty name is answered
        // here without asking the fake file system.
        if (sName.empty() || !fake::HasFile(sName))
            return 0;
        return static_cast<uint32_t>(fake::FileBytes(sName).size());
    }

    // Compares a run with the expected names in script order. The sizes are looked up while
    // checking, so the files must still be as they were when the script was read.
    static void ExpectFiles(const FileRun& run, const std::vector<std::string>& names)
    {
        EXPECT_EQ(run.rcCount, READ_DONE);
        EXPECT_EQ(run.rcFill, READ_DONE);
        EXPECT_EQ(run.nCounted, names.size());
        EXPECT_EQ(run.nFilled, run.nCounted) << "filling pass counts differently";
        // A wrong count is reported above but does not end the function, so the loop stops at the
        // shorter of the two lists instead of reading past one of them.
        for (size_t i = 0; i < names.size() && i < run.records.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            const FILEHEADER& fh = run.records[i];
            ExpectCleanField(fh.szFileName, sizeof fh.szFileName, names[i], "szFileName");
            // A script has no way here to choose another type: entries of the file section are
            // expected as ft_Normal.
            EXPECT_EQ(fh.ft, ft_Normal);
            EXPECT_EQ(fh.ulSize, SizeOf(names[i]));
        }
    }

    // The counterpart for command records. The three fields are checked to their full width, so a
    // leftover of an earlier, longer value behind the NUL is found too.
    static void ExpectCommands(const CommandRun& run, const std::vector<Command>& commands)
    {
        EXPECT_EQ(run.rcCount, READ_DONE);
        EXPECT_EQ(run.rcFill, READ_DONE);
        EXPECT_EQ(run.nCounted, commands.size());
        EXPECT_EQ(run.nFilled, run.nCounted) << "filling pass counts differently";
        for (size_t i = 0; i < commands.size() && i < run.records.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            const MYEXEDATA& med = run.records[i];
            ExpectCleanField(med.szDiskName, sizeof med.szDiskName, commands[i].sDisk, "szDiskName");
            ExpectCleanField(med.szNeedFiles, sizeof med.szNeedFiles, commands[i].sNeed, "szNeedFiles");
            ExpectCleanField(med.szCommand, sizeof med.szCommand, commands[i].sCommand, "szCommand");
        }
    }
};

// ---- File section ----

struct FileCase {
    const char* szName;
    std::string sScript;
    std::vector<std::string> names;
};

// The rows fix these rules: a line that holds "[files]" anywhere, in any case, starts the section,
// and a later line with an opening bracket and "]" as its last character ends it for good. An
// entry's name is what stands behind the first "=". Long lines are read in pieces of 254
// characters: 250 k, "=" and "xxx" fill the first piece and give "xxx", and the rest, "x=B.DAT",
// is an entry of its own.
const FileCase kFileCases[] = {
    {"no_files_section_gives_no_records", "[Command1]\nCmdLine=x\na=A.DAT\n", {}},
    {"section_name_upper_case", "[FILES]\na=A.DAT\n", {"A.DAT"}},
    {"section_name_mixed_case", "[Files]\na=A.DAT\n", {"A.DAT"}},
    {"indented_section_name_starts_section", "  [files]\na=A.DAT\n", {"A.DAT"}},
    {"section_name_inside_a_value_starts_section", "[Command1]\nCmdLine=echo [files]\na=A.DAT\n", {"A.DAT"}},
    {"start_line_is_not_an_entry", "x=[files]\na=A.DAT\n", {"A.DAT"}},
    {"next_header_ends_section", "[files]\na=A.DAT\n[Options]\nb=B.DAT\n", {"A.DAT"}},
    {"second_files_header_ends_section", "[files]\na=A.DAT\n[files]\nb=B.DAT\n", {"A.DAT"}},
    {"empty_brackets_end_section", "[files]\na=A.DAT\n[]\nb=B.DAT\n", {"A.DAT"}},
    {"blank_behind_bracket_does_not_end_section", "[files]\na=A.DAT\n[Command1] \nCmdLine=B.DAT\n",
     {"A.DAT", "B.DAT"}},
    {"bracket_early_in_line_is_an_entry", "[files]\n[x]=A.DAT\n", {"A.DAT"}},
    {"bracket_line_without_closing_is_an_entry", "[files]\n[x=A.DAT\n", {"A.DAT"}},
    {"blank_and_plain_lines_add_nothing", "[files]\n\nplain line\na=A.DAT\n", {"A.DAT"}},
    {"name_keeps_its_case", "[files]\na=a.dat\n", {"a.dat"}},
    {"semicolon_line_is_an_entry", "[files]\n;a=A.DAT\n", {"A.DAT"}},
    {"empty_key_is_an_entry", "[files]\n=A.DAT\n", {"A.DAT"}},
    {"missing_file_gets_size_zero", "[files]\na=NONE.DAT\nb=B.DAT\n", {"NONE.DAT", "B.DAT"}},
    {"last_line_without_lf", "[files]\na=A.DAT", {"A.DAT"}},
    {"crlf_line_ends_like_lf", "[files]\r\na=A.DAT\r\n[x]\r\nb=B.DAT\r\n", {"A.DAT"}},
    {"ctrl_z_ends_script", "[files]\na=A.DAT\n\x1a" "b=B.DAT\n", {"A.DAT"}},
    {"long_line_piece_of_254_ends_section",
     "[files]\na=A.DAT\n" + std::string(254, 'k') + "[x]\nb=B.DAT\n", {"A.DAT"}},
    {"long_line_pieces_are_separate_entries", "[files]\n" + std::string(250, 'k') + "=xxxx=B.DAT\n",
     {"xxx", "B.DAT"}},
    {"same_file_twice_gives_two_records", "[files]\na=A.DAT\nb=A.DAT\n", {"A.DAT", "A.DAT"}},
};

TEST_F(ScriptReaderTest, FileSection)
{
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.szName);
        // One row exercises both passes, so a rule that just one of them followed would show as a
        // difference between the counts.
        ExpectFiles(ReadFiles(c.sScript), c.names);
    }
}

// ---- Command sections ----

struct CommandCase {
    const char* szName;
    std::string sScript;
    std::vector<Command> commands;
};

// A header has "[" in its first column, the word "command" in any case, and "]" at the end or
// followed by one blank, which is looser than the end of the file section. A line that is no
// header leaves the current record open. Keys are looked for anywhere in a line, CmdDisk first,
// then CmdNeedFiles, then CmdLine, and the value starts behind the first "=". So "CmdLine=copy
// CmdDisk.txt A:" sets the disk name to "copy CmdDisk.txt A:" and leaves the command empty.
const CommandCase kCommandCases[] = {
    {"no_command_header_gives_no_records", "[files]\nCmdLine=x\n", {}},
    {"keys_before_first_header_ignored", "CmdLine=x\n[Command1]\n", {{"", "", ""}}},
    {"header_without_keys_makes_a_record", "[Command1]\n[Command2]\nCmdLine=b\n", {{"", "", ""}, {"", "", "b"}}},
    {"header_spellings", "[Command1]\n[COMMAND]\n[Commands]\n[Run command 2]\n[NoCommand]\n",
     {{"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}}},
    {"header_without_word_continues_record", "[Command1]\nCmdLine=a\n[Setup]\nCmdLine=b\n", {{"", "", "b"}}},
    {"one_blank_behind_bracket_is_a_header", "[Command1] \nCmdLine=a\n", {{"", "", "a"}}},
    {"two_blanks_behind_bracket_no_header", "[Command1]\nCmdLine=a\n[Command2]  \nCmdLine=b\n", {{"", "", "b"}}},
    {"remark_behind_bracket_no_header", "[Command1]\n[Command2] ; x\n", {{"", "", ""}}},
    {"indented_header_no_header", "[Command1]\n [Command2]\nCmdLine=b\n", {{"", "", "b"}}},
    {"all_three_keys", "[Command1]\nCmdDisk=Disk 1\nCmdNeedFiles=A.DAT,B.DAT\nCmdLine=setup.exe\n",
     {{"Disk 1", "A.DAT,B.DAT", "setup.exe"}}},
    {"keys_in_any_case", "[command1]\ncmddisk=d\nCMDNEEDFILES=n\ncmdline=c\n", {{"d", "n", "c"}}},
    {"disk_key_anywhere_wins_over_line", "[Command1]\nCmdLine=copy CmdDisk.txt A:\n",
     {{"copy CmdDisk.txt A:", "", ""}}},
    {"needfiles_key_wins_over_line", "[Command1]\nCmdLineCmdNeedFiles=A.DAT\n", {{"", "A.DAT", ""}}},
    {"needed_files_with_empty_items", "[Command1]\nCmdNeedFiles=,A.DAT,,B.DAT,\n", {{"", ",A.DAT,,B.DAT,", ""}}},
    {"disk_key_wins_over_needfiles", "[Command1]\nCmdNeedFiles=CmdDisk.dat\n", {{"CmdDisk.dat", "", ""}}},
    {"key_inside_a_word", "[Command1]\nRunCmdLine=x\n", {{"", "", "x"}}},
    {"later_key_replaces_earlier", "[Command1]\nCmdDisk=Long disk name\nCmdDisk=D2\n", {{"D2", "", ""}}},
    {"empty_value_clears_field", "[Command1]\nCmdLine=x\nCmdLine=\n", {{"", "", ""}}},
    {"key_without_equals_ignored", "[Command1]\nCmdLine x\n", {{"", "", ""}}},
    {"value_keeps_blanks_and_equals", "[Command1]\nCmdLine = set A=B\n", {{"", "", " set A=B"}}},
    {"files_section_after_commands_sets_keys", "[Command1]\nCmdLine=a\n[files]\nFile1=CMDLINE.EXE\n",
     {{"", "", "CMDLINE.EXE"}}},
    {"files_section_before_commands_ignored", "[files]\nFile1=CMDLINE.EXE\n[Command1]\nCmdLine=a\n", {{"", "", "a"}}},
    {"crlf_line_ends_like_lf", "[Command1]\r\nCmdDisk=D\r\nCmdLine=a\r\n", {{"D", "", "a"}}},
    {"ctrl_z_ends_script", "[Command1]\nCmdLine=a\n\x1a[Command2]\nCmdLine=b\n", {{"", "", "a"}}},
    {"last_line_without_lf", "[Command1]\nCmdLine=a", {{"", "", "a"}}},
    {"line_piece_of_254_characters",
     "[Command1]\nCmdDisk=" + std::string(246, 'd') + "CmdLine=run\n", {{std::string(246, 'd'), "", "run"}}},
    {"command_line_of_63_characters_fits", "[Command1]\nCmdLine=" + std::string(63, 'c') + "\n",
     {{"", "", std::string(63, 'c')}}},
};

TEST_F(ScriptReaderTest, CommandSections)
{
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.szName);
        // Records are expected in the order of their headers, also where a header has no keys and
        // gives three empty fields.
        ExpectCommands(ReadCommands(c.sScript), c.commands);
    }
}

// ---- Refusals ----

// The filling pass into a roomy array; returns its result and what it
// printed on standard error.
int FillFiles(const std::string& sScript, std::string* psErr)
{
    fake::PutFile(kScript, sScript);
    // Room for eight records is more than the scripts passed here need, so a refusal cannot be
    // mistaken for READ_TOO_MANY.
    std::vector<FILEHEADER> records(8);
    uint16_t nCount = 8;
    // The fake collects standard error over several calls; the length before the call marks where
    // the text of this call begins.
    size_t nErrBefore = fake::Stderr().size();
    int rc = HowManyFilesToPack(kScript, records.data(), &nCount);
    *psErr = fake::Stderr().substr(nErrBefore);
    return rc;
}

// Does for the command reader what FillFiles does for the file reader, with the capacity again
// above what the scripts need.
int FillCommands(const std::string& sScript, std::string* psErr)
{
    fake::PutFile(kScript, sScript);
    std::vector<MYEXEDATA> records(8);
    uint16_t nCount = 8;
    size_t nErrBefore = fake::Stderr().size();
    int rc = HowManyCommandsToPack(kScript, records.data(), &nCount);
    *psErr = fake::Stderr().substr(nErrBefore);
    return rc;
}

// A message is one line that a control byte of the script cannot break or
// garble.
void ExpectPrintableLine(const std::string& sLine)
{
    // Calling back() on an empty string is undefined, so the check stops here when nothing was
    // printed.
    ASSERT_FALSE(sLine.empty());
    EXPECT_EQ(sLine.back(), '\n');
    // The bound i + 1 leaves out the last character, the LF that ends the line and would itself
    // count as a control byte.
    for (size_t i = 0; i + 1 < sLine.size(); ++i) {
        // Where char is signed, a code page letter such as 0x8E would be negative and fail the
        // test against 0x20; as unsigned it passes, as it should.
        unsigned char c = static_cast<unsigned char>(sLine[i]);
        EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "control byte " << unsigned(c) << " at " << i;
    }
}

// One table serves two readers, so szRefusal holds just the part of the message that is the same
// for both; how the line begins is checked in the tests.
struct NameCase {
    const char* szName;
    std::string sFileName;
    const char* szRefusal;  // what the one line must hold; null when the name is carried
};

// Each row is read as a carried file (f=NAME on line 3) and as a needed
// file (CmdNeedFiles=A.DAT,NAME on line 3).
const NameCase kNameCases[] = {
    {"twelve_characters_fit", "ABCDEFGH.TXT", nullptr},
    {"name_without_extension_fits", "README", nullptr},
    {"lower_case_and_dollar_fit", "set$up.b_t", nullptr},
    {"code_page_letter_fits", "\x8E" "RGER.TXT", nullptr},
    {"device_name_inside_a_longer_base_fits", "CONFIG.SYS", nullptr},
    {"thirteen_characters_refused", "ABCDEFGHI.TXT", "\"ABCDEFGHI.TXT\" in pack script \"SETUP.INI\" is longer than 12"},
    {"very_long_name_refused", std::string(200, 'N'), "is longer than 12 characters"},
    {"backslash_refused", "SUB\\A.DAT", "\"SUB\\A.DAT\" in pack script \"SETUP.INI\" is not a bare file name"},
    {"slash_refused", "SUB/A.DAT", "\"SUB/A.DAT\" in pack script \"SETUP.INI\" is not a bare file name"},
    {"drive_colon_refused", "C:A.DAT", "\"C:A.DAT\" in pack script \"SETUP.INI\" is not a bare file name"},
    {"dot_refused", ".", "\".\" in pack script \"SETUP.INI\" is not a bare file name"},
    {"dot_dot_refused", "..", "\"..\" in pack script \"SETUP.INI\" is not a bare file name"},
    {"star_refused", "*.DAT", "\"*.DAT\" in pack script \"SETUP.INI\" holds a wildcard"},
    {"question_mark_refused", "A?.DAT", "\"A?.DAT\" in pack script \"SETUP.INI\" holds a wildcard"},
    {"leading_blank_refused", " A.DAT", "\" A.DAT\" in pack script \"SETUP.INI\" holds a blank"},
    {"inner_blank_refused", "MY A.DAT", "\"MY A.DAT\" in pack script \"SETUP.INI\" holds a blank"},
    {"equals_sign_refused", "b=c", "\"b=c\" in pack script \"SETUP.INI\" holds a blank or one of"},
    {"quote_refused", "A\"B.DAT", "holds a blank or one of"},
    {"plus_refused", "A+B.DAT", "holds a blank or one of"},
    {"semicolon_refused", "A;B.DAT", "holds a blank or one of"},
    {"angle_bracket_refused", "A<B.DAT", "holds a blank or one of"},
    {"square_bracket_refused", "A[1].DAT", "holds a blank or one of"},
    {"pipe_refused", "A|B.DAT", "holds a blank or one of"},
    {"tab_refused_without_printing_it", "A\tB.DAT", "on line 3 of pack script \"SETUP.INI\" holds a control byte"},
    {"escape_refused_without_printing_it", "A\x1b[2J", "on line 3 of pack script \"SETUP.INI\" holds a control byte"},
    {"delete_byte_refused", "A\x7f.DAT", "on line 3 of pack script \"SETUP.INI\" holds a control byte"},
    {"empty_name_refused", "", "\"\" in pack script \"SETUP.INI\" is not a DOS 8.3 name"},
    {"base_of_nine_refused", "ABCDEFGHI", "\"ABCDEFGHI\" in pack script \"SETUP.INI\" is not a DOS 8.3 name"},
    {"extension_of_four_refused", "A.HTML", "\"A.HTML\" in pack script \"SETUP.INI\" is not a DOS 8.3 name"},
    {"two_dots_refused", "A.B.C", "is not a DOS 8.3 name"},
    {"inner_double_dot_refused", "A..B", "is not a DOS 8.3 name"},
    {"trailing_dot_refused", "README.", "is not a DOS 8.3 name"},
    {"leading_dot_refused", ".PROFILE", "is not a DOS 8.3 name"},
    {"device_con_refused", "CON", "\"CON\" in pack script \"SETUP.INI\" is a DOS device name"},
    {"device_in_lower_case_refused", "nul", "\"nul\" in pack script \"SETUP.INI\" is a DOS device name"},
    {"device_with_extension_refused", "PRN.TXT", "is a DOS device name"},
    {"device_aux_refused", "Aux.Dat", "is a DOS device name"},
    {"device_com4_refused", "COM4", "is a DOS device name"},
    {"device_lpt3_refused", "LPT3.X", "is a DOS device name"},
    {"device_clock_refused", "CLOCK$", "is a DOS device name"},
};

// A refused name must end the reading with one printable line, and an accepted name must come
// through both passes unchanged and without a message.
TEST_F(ScriptReaderTest, FileNamesAreRefusedUnlessDosCanHoldThem)
{
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.szName);
        fake::PutFile(c.sFileName, "x");  // where the host can hold it: only the name is at fault
        const std::string sScript = "[files]\na=A.DAT\nf=" + c.sFileName + "\n";
        if (c.szRefusal != nullptr) {
            std::string sErr;
            EXPECT_EQ(FillFiles(sScript, &sErr), READ_REFUSED);
            EXPECT_EQ(unit::LineCount(sErr), 1u) << sErr;
            // rfind with position 0 can match at the very start only, so this asks whether the
            // message begins with these words.
            EXPECT_EQ(sErr.rfind("file name ", 0), 0u) << sErr;
            EXPECT_NE(sErr.find(c.szRefusal), std::string::npos) << sErr;
            ExpectPrintableLine(sErr);
        } else {
            ExpectFiles(ReadFiles(sScript), {"A.DAT", c.sFileName});
            // This looks at the whole of standard error and not at one call, so a row has to begin
            // with nothing printed by the row before.
            EXPECT_EQ(fake::Stderr(), "");
        }
        FinishRow();
    }
}

TEST_F(ScriptReaderTest, NeededFileNamesFollowTheSameRules)
{
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.szName);
        // A comma would split the name into two items, and neither of them would be the name the
        // row describes.
        if (c.sFileName.empty() || c.sFileName.find(',') != std::string::npos)
            continue;  // an empty item is skipped, not refused
        // The tested name stands second, so a reader that checked the first item alone would fail.
        // Even the name of 200 characters makes a line of 13 + 6 + 200 = 219, below the 254 at
        // which lines are cut.
        const std::string sList = "A.DAT," + c.sFileName;
        const std::string sScript = "[Command1]\nCmdDisk=D\nCmdNeedFiles=" + sList + "\nCmdLine=go\n";
        if (c.szRefusal != nullptr) {
            std::string sErr;
            EXPECT_EQ(FillCommands(sScript, &sErr), READ_REFUSED);
            EXPECT_EQ(unit::LineCount(sErr), 1u) << sErr;
            EXPECT_EQ(sErr.rfind("needed file ", 0), 0u) << sErr;
            EXPECT_NE(sErr.find(c.szRefusal), std::string::npos) << sErr;
            ExpectPrintableLine(sErr);
            uint16_t nCount = 0;
            EXPECT_EQ(HowManyCommandsToPack(kScript, nullptr, &nCount), READ_REFUSED)
                << "the counting pass must refuse it too";
        } else {
            // The list is expected as written, commas included. The tested name is not put on the
            // fake disk here, so a needed file does not have to exist when the script is read.
            ExpectCommands(ReadCommands(sScript), {{"D", sList, "go"}});
            EXPECT_EQ(fake::Stderr(), "");
        }
        FinishRow();
    }
}

// The two results differ where the fault lies behind the header that ends the file section: the
// file pass has stopped by then, and the command pass still meets it.
struct TextCase {
    const char* szName;
    std::string sScript;
    int nFilesResult;       // of the file pass, which stops at the header after [files]
    int nResult;            // of the command pass, which reads the whole script
    const char* szMessage;  // the one line on standard error
};

// A text fault ends a reading with one line that names the script and the line.
TEST_F(ScriptReaderTest, ScriptsThatAreNoTextAreRefused)
{
    const TextCase cases[] = {
        {"nul_byte_in_the_files_section", "[files]\na=A.DAT\nb=B.D\0AT\n[Command1]\n"s, READ_REFUSED,
         READ_REFUSED, "pack script \"SETUP.INI\" holds a NUL byte on line 3\n"},
        {"nul_byte_after_a_crlf_line", "[files]\r\na=A.DAT\r\n\0\r\n"s, READ_REFUSED, READ_REFUSED,
         "pack script \"SETUP.INI\" holds a NUL byte on line 3\n"},
        {"nul_byte_in_a_long_line", "[files]\n" + std::string(300, 'k') + std::string(1, '\0') + "\n",
         READ_REFUSED, READ_REFUSED, "pack script \"SETUP.INI\" holds a NUL byte on line 2\n"},
        {"nul_byte_in_a_command_section", "[files]\na=A.DAT\n[Command1]\nCmdLine=g\0o\n"s, READ_DONE,
         READ_REFUSED, "pack script \"SETUP.INI\" holds a NUL byte on line 4\n"},
        {"cr_only_line_ends", "[files]\ra=A.DAT\rb=B.DAT\r", READ_REFUSED, READ_REFUSED,
         "pack script \"SETUP.INI\" holds a CR without LF on line 1\n"},
        {"cr_only_after_lf_lines", "; made on two systems\n[files]\na=A.DAT\rb=B.DAT\n", READ_REFUSED,
         READ_REFUSED, "pack script \"SETUP.INI\" holds a CR without LF on line 3\n"},
        {"cr_only_in_a_command_section", "[files]\na=A.DAT\n[Command1]\nCmdLine=go\rx\n", READ_DONE,
         READ_REFUSED, "pack script \"SETUP.INI\" holds a CR without LF on line 4\n"},
        {"binary_junk", "MZ\x90\0\x03\0\0\0[files]\n"s, READ_REFUSED, READ_REFUSED,
         "pack script \"SETUP.INI\" holds a NUL byte on line 1\n"},
        {"read_failure_in_the_script", "", READ_IO_ERROR, READ_IO_ERROR,
         "cannot read pack script \"SETUP.INI\"\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::PutFile(kScript, c.sScript);
        if (c.nResult == READ_IO_ERROR) {
            // A read rule needs a script with content, so the empty one of this row is replaced.
            fake::PutFile(kScript, "[files]\na=A.DAT\n[Command1]\nCmdLine=go\n");
            // The read at position 0 delivers 10 bytes, "[files]" with its LF and "a=", and the
            // next one, at 10, fails. The fault therefore comes after a good start, where it could
            // be taken for the end of the script.
            fake::SetReadRule(kScript, [](uint32_t ulPos, uint16_t unCount) {
                return ulPos == 0 ? 10 : (ulPos < 20 ? -1 : static_cast<int>(unCount));
            });
        }
        uint16_t nFiles = 0;
        uint16_t nCommands = 0;
        int rcFiles = HowManyFilesToPack(kScript, nullptr, &nFiles);
        // Kept before the second reader runs, because that one adds its own line when it meets the
        // same fault.
        std::string sAfterFiles = fake::Stderr();
        int rcCommands = HowManyCommandsToPack(kScript, nullptr, &nCommands);
        EXPECT_EQ(rcFiles, c.nFilesResult);
        EXPECT_EQ(rcCommands, c.nResult);
        // The first pass that meets the fault prints the line.
        const std::string sOne = c.nFilesResult == READ_DONE ? fake::Stderr() : sAfterFiles;
        // When the file pass succeeds, the message must come from the command pass, so the text
        // after both is used; otherwise the text of the file pass alone.
        EXPECT_EQ(sOne.substr(0, std::string(c.szMessage).size()), c.szMessage) << fake::Stderr();
        // A file pass that ends before the fault must print nothing; one that meets it prints one
        // line and no more.
        EXPECT_EQ(unit::LineCount(sAfterFiles), c.nFilesResult == READ_DONE ? 0u : 1u) << sAfterFiles;
        FinishRow();
    }
}

// The limits of the refusals above: scripts that come close to a CR or NUL fault and must still be
// read in full by both passes.
TEST_F(ScriptReaderTest, TextRulesThatStillHold)
{
    // Runs of CR in front of an LF are dropped as DOS text mode drops them,
    // and a CR at the very end ends no line that could run into another.
    ExpectFiles(ReadFiles("[files]\r\r\na=A.DAT\r\nb=B.DAT\r"), {"A.DAT", "B.DAT"});
    // Behind a Ctrl-Z nothing is looked at, NUL bytes included.
    ExpectFiles(ReadFiles("[files]\na=A.DAT\n\x1a\0\0junk\r"s), {"A.DAT"});
    EXPECT_EQ(fake::Stderr(), "");
}

TEST_F(ScriptReaderTest, CommandLineLongerThan63IsRefused)
{
    std::string sErr;
    // One character more than the longest line accepted in kCommandCases. It must be refused,
    // since a command cut to 63 characters would be a different command.
    EXPECT_EQ(FillCommands("[Command1]\nCmdLine=" + std::string(64, 'c') + "\n", &sErr), READ_REFUSED);
    EXPECT_EQ(unit::LineCount(sErr), 1u) << sErr;
}

// ---- Two passes ----

TEST_F(ScriptReaderTest, ScriptThatDoesNotOpenLeavesCountUntouched)
{
    // The 7 is neither zero nor a count that a reading could give here, so a reader that clears
    // the count before it opens the script is caught.
    uint16_t nCount = 7;
    EXPECT_EQ(HowManyFilesToPack("NONE.INI", nullptr, &nCount), READ_NO_SCRIPT);
    EXPECT_EQ(nCount, 7);
    EXPECT_EQ(HowManyCommandsToPack("NONE.INI", nullptr, &nCount), READ_NO_SCRIPT);
    EXPECT_EQ(nCount, 7);
}

// Made to leave traces if a field is not cleared: the long disk name is replaced by "D", the
// second command has neither disk nor command line, and no file x exists, so its size must be
// written as 0.
const char kVariedScript[] =
    "[files]\na=A.DAT\nb=x\n[Command1]\nCmdDisk=A rather long disk name\nCmdDisk=D\n"
    "CmdLine=run\n[Command2]\nCmdNeedFiles=A.DAT\n";

TEST_F(ScriptReaderTest, FileRecordsDoNotDependOnWhatTheArrayHeld)
{
    // 0xAA and 0x55 differ in all eight bits, so a byte that the reader does not write is
    // different in the two arrays, wherever in the record it lies.
    FileRun run1 = ReadFiles(kVariedScript, 0xAA);
    FileRun run2 = ReadFiles(kVariedScript, 0x55);
    // The memcmp below reads two records from both arrays, so a shorter result has to stop the
    // test here.
    ASSERT_EQ(run1.records.size(), 2u);
    ASSERT_EQ(run2.records.size(), 2u);
    EXPECT_EQ(std::memcmp(run1.records.data(), run2.records.data(), 2 * sizeof(FILEHEADER)), 0);
    ExpectFiles(run1, {"A.DAT", "x"});
}

// A section without a key line must still give that field as an empty,
// zero-filled string, whatever the caller's array held before.
TEST_F(ScriptReaderTest, CommandRecordsDoNotDependOnWhatTheArrayHeld)
{
    CommandRun run1 = ReadCommands(kVariedScript, 0xAA);
    CommandRun run2 = ReadCommands(kVariedScript, 0x55);
    ASSERT_EQ(run1.records.size(), 2u);
    ASSERT_EQ(run2.records.size(), 2u);
    EXPECT_EQ(std::memcmp(run1.records.data(), run2.records.data(), 2 * sizeof(MYEXEDATA)), 0);
    ExpectCommands(run1, {{"D", "", "run"}, {"", "A.DAT", ""}});
}

TEST_F(ScriptReaderTest, FillingPassWritesNoMoreThanTheCapacity)
{
    // The script grew between the passes: the array holds one record only.
    fake::PutFile(kScript, "[files]\na=A.DAT\nb=B.DAT\nc=A.DAT\n[Command1]\n[Command2]\n[Command3]\n");
    // Three records are allocated but a capacity of 1 is passed. The two behind it act as a guard
    // area: writing too far changes their 0xAA bytes and stays inside the vector.
    std::vector<FILEHEADER> files(3);
    std::memset(files.data(), 0xAA, 3 * sizeof(FILEHEADER));
    uint16_t nCount = 1;
    EXPECT_EQ(HowManyFilesToPack(kScript, files.data(), &nCount), READ_TOO_MANY);
    // On READ_TOO_MANY the count may not exceed the capacity; its exact value is left open.
    EXPECT_LE(nCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&files[1]), 2 * sizeof(FILEHEADER)),
              std::string(2 * sizeof(FILEHEADER), '\xAA'))
        << "records behind the capacity were written";

    std::vector<MYEXEDATA> cmds(3);
    std::memset(cmds.data(), 0xAA, 3 * sizeof(MYEXEDATA));
    // Set again because the count is also an output, and the call above may have changed it.
    nCount = 1;
    EXPECT_EQ(HowManyCommandsToPack(kScript, cmds.data(), &nCount), READ_TOO_MANY);
    EXPECT_LE(nCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&cmds[1]), 2 * sizeof(MYEXEDATA)),
              std::string(2 * sizeof(MYEXEDATA), '\xAA'))
        << "records behind the capacity were written";
}

// ---- GetFileHeaderInfo ----

struct HeaderInfoCase {
    // The result code is 0 when the length could be found and 1 when the file did not open; in
    // both cases the record must be complete.
    const char* szName;
    std::string sFile;
    bool bFailOpen;
    int rc;
    uint32_t ulSize;
};

TEST_F(ScriptReaderTest, GetFileHeaderInfoFillsOneRecord)
{
    // The 70,000 byte row needs more than 16 bits: a length cut to 16 bits would come out as
    // 70,000 - 65,536 = 4,464.
    const HeaderInfoCase cases[] = {
        {"existing_file_gives_its_length", "B.DAT", false, 0, 5},
        {"length_above_16_bits", "BIG.DAT", false, 0, 70000},
        {"empty_file", "EMPTY.DAT", false, 0, 0},
        {"missing_file_gives_size_zero", "NONE.DAT", false, 1, 0},
        {"unopenable_file_gives_size_zero", "A.DAT", true, 1, 0},
    };
    for (const HeaderInfoCase& c : cases) {
        SCOPED_TRACE(c.szName);
        // The files are put in place for each row, so a row does not rest on what the one before
        // it left.
        fake::PutFile("A.DAT", "aaa");
        fake::PutFile("B.DAT", "bbbbb");
        fake::PutFile("BIG.DAT", std::string(70000, 'x'));
        fake::PutFile("EMPTY.DAT", "");
        if (c.bFailOpen)
            fake::FailOpen(c.sFile);
        FILEHEADER fh;
        // The preset makes a field that was not written visible, above all the size after a failed
        // open, which must be 0 and not leftover bytes.
        std::memset(&fh, 0xAA, sizeof fh);
        // ft_ImportantIni differs from the ft_Normal of the script entries, so the check below
        // shows that the type is taken from the argument.
        EXPECT_EQ(GetFileHeaderInfo(c.sFile.c_str(), &fh, ft_ImportantIni), c.rc);
        ExpectCleanField(fh.szFileName, sizeof fh.szFileName, c.sFile, "szFileName");
        EXPECT_EQ(fh.ft, ft_ImportantIni);
        EXPECT_EQ(fh.ulSize, c.ulSize);
        FinishRow();
    }
}

// ---- stristr ----

struct StristrCase {
    const char* szName;
    const char* s1;
    const char* s2;
    int nOffset;  // -1: no match
};

// In ASCII "@" and "`", like "[" and "{", differ by 0x20 just as a capital and its small letter
// do, and so do the bytes 0xC4 and 0xE4. Folding by that bit alone would match them; these rows
// demand that it is limited to A to Z. In "xAbxaB" the pattern occurs at 1 and 4, and 1 is wanted.
const StristrCase kStristrCases[] = {
    {"match_in_the_middle", "abcdef", "CD", 2},
    {"match_at_start", "ABC", "abc", 0},
    {"first_of_two_matches", "xAbxaB", "ab", 1},
    {"bracketed_section_name", "x[Files]", "[files]", 1},
    {"empty_pattern_matches_at_start", "abc", "", 0},
    {"no_match", "abc", "abd", -1},
    {"pattern_longer_than_text", "ab", "abc", -1},
    {"at_sign_not_folded_to_backquote", "@", "`", -1},
    {"bracket_not_folded_to_brace", "[", "{", -1},
    {"eight_bit_letters_not_folded", "\xe4", "\xc4", -1},
    {"digits_and_marks_match_exactly", "a_1-b", "A_1-B", 0},
};

TEST(Stristr, FindsIgnoringTheCaseOfAToZOnly)
{
    for (const StristrCase& c : kStristrCases) {
        SCOPED_TRACE(c.szName);
        // Copies are searched so that the texts of the table remain as the reference for the last
        // two checks.
        std::string s1 = c.s1;
        std::string s2 = c.s2;
        char* p = stristr(s1.c_str(), s2.c_str());
        if (c.nOffset < 0) {
            EXPECT_EQ(p, nullptr);
        } else {
            // The result must point into the searched text itself, so the address is compared and
            // not the characters found there.
            EXPECT_EQ(p, s1.c_str() + c.nOffset);
        }
        // A search that folded the case inside its arguments would still find the right place;
        // these two comparisons catch it.
        EXPECT_EQ(s1, c.s1) << "s1 was changed";
        EXPECT_EQ(s2, c.s2) << "s2 was changed";
    }
}

}  // namespace
