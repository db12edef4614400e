// The run tables: the compact form of the package tables that an
// installation keeps while its commands run, and the walks over it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "package/records.h"
#include "test_support.h"
#include "unpack/run_tables.h"

namespace {

using unit::CommandRecord;
using unit::FileRecord;

// The bytes of a literal, NULs inside included.
template <size_t N>
std::string Packed(const char (&ach)[N])
{
    return std::string(ach, N - 1);
}

TEST(RunTables, PacksNamesAndCommandTextsAsStrings)
{
    const struct {
        const char* szName;
        std::vector<FILEHEADER> files;
        std::vector<MYEXEDATA> commands;
        std::string sNames;     // what the names take
        std::string sCommands;  // what the commands take
    } cases[] = {
        {"nothing", {}, {}, "", ""},
        {"names_of_files_with_bytes_only",
         {FileRecord("A.DAT", 3), FileRecord("EMPTY.DAT", 0), FileRecord("b.dat", 1)}, {}, Packed("A.DAT\0b.dat\0"),
         ""},
        {"empty_texts", {}, {CommandRecord("", "", "")}, "", Packed("\0\0\0")},
        {"lists_split_at_commas_empty_items_dropped", {},
         {CommandRecord(",D1,,D2,", ",,A.DAT,B.DAT", "COPY A.DAT B")}, "",
         Packed("D1\0D2\0\0A.DAT\0B.DAT\0\0COPY A.DAT B\0")},
        {"blanks_kept_commas_only_give_an_empty_list", {}, {CommandRecord("D1, D2 ", ",,,", " RUN ")}, "",
         Packed("D1\0 D2 \0\0\0 RUN \0")},
        {"commands_one_behind_the_other", {FileRecord("X", 1)},
         {CommandRecord("D", "", "ONE"), CommandRecord("", "N.DAT", "TWO")}, Packed("X\0"),
         Packed("D\0\0\0ONE\0\0N.DAT\0\0TWO\0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        unit::RunTexts texts(c.commands, c.files);
        const RUNTABLES* pt = texts.Tables();
        EXPECT_EQ(texts.Bytes(), c.sNames + c.sCommands);
        EXPECT_EQ(pt->nNamesEnd, c.sNames.size());
        EXPECT_EQ(pt->nCommands, c.sNames.size());
        EXPECT_EQ(pt->nCmdCount, c.commands.size());
        EXPECT_EQ(pt->pBlock, nullptr);
        for (size_t i = 0; i < c.commands.size(); ++i) {
            SCOPED_TRACE("command " + std::to_string(i));
            EXPECT_STREQ(CommandLine(texts.Command(i)), c.commands[i].szCommand);
        }
    }
}

TEST(RunTables, ItemsOfAListByPosition)
{
    unit::RunTexts texts({CommandRecord("D1,,D2", "A.DAT", "")});
    const char* pDisks = texts.Command(0);
    const char* pNeeded = NeededFiles(pDisks);
    EXPECT_STREQ(ItemAt(pDisks, 0, false), "D1");
    EXPECT_STREQ(ItemAt(pDisks, 1, false), "D2");
    EXPECT_EQ(ItemAt(pDisks, 2, false), nullptr);
    EXPECT_STREQ(ItemAt(pDisks, 2, true), "D2");
    EXPECT_STREQ(ItemAt(pNeeded, 0, false), "A.DAT");
    EXPECT_EQ(ItemAt(pNeeded, 1, true), ItemAt(pNeeded, 0, false));
    unit::RunTexts empty({CommandRecord("", "", "")});
    EXPECT_EQ(ItemAt(empty.Command(0), 0, true), nullptr);
}

// The clean-up takes the names from the last to the first, each written
// over the one before; a name keeps only what it does not share with the
// name behind it.
TEST(RunTables, NamesAreTakenBackFromTheLastToTheFirst)
{
    const struct {
        const char* szName;
        std::vector<std::string> names;  // of files with bytes, in table order
        std::string sPacked;  // a count of shared characters written in octal
    } cases[] = {
        {"nothing_shared", {"A", "BB.DAT", "C.TXT"}, Packed("A\0BB.DAT\0C.TXT\0")},
        {"numbered_names", {"F0009.TXT", "F0010.TXT", "F0011.TXT"}, Packed("\3" "09.TXT\0\4" "0.TXT\0F0011.TXT\0")},
        {"a_name_inside_the_next", {"AB", "ABC", "ABD"}, Packed("\2\0\2" "C\0ABD\0")},
        {"the_same_name_twice", {"SAME.DAT", "SAME.DAT"}, Packed("\10\0SAME.DAT\0")},
        {"case_counts", {"abc.dat", "ABC.DAT"}, Packed("abc.dat\0ABC.DAT\0")},
        {"longest_names", {"ABCDEFGH.TXT", "ABCDEFGH.TXZ"}, Packed("\13T\0ABCDEFGH.TXZ\0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        std::vector<FILEHEADER> files;
        for (const std::string& s : c.names) {
            files.push_back(FileRecord(s, 1));
            files.push_back(FileRecord("EMPTY.DAT", 0));
        }
        unit::RunTexts texts({}, files);
        EXPECT_EQ(texts.Bytes(), c.sPacked);
        RUNTABLES t = *texts.Tables();
        char szName[FILE_NAME_SIZE];
        std::memset(szName, 'x', sizeof szName);
        std::vector<std::string> seen;
        while (t.nNamesEnd != 0) {
            uint16_t n = LastName(&t, szName);
            ASSERT_LT(n, t.nNamesEnd);
            seen.insert(seen.begin(), szName);
            t.nNamesEnd = n;
        }
        EXPECT_EQ(seen, c.names);
    }
}

// The installer builds the form in the transfer buffer: whatever a head
// of at most 32,768 bytes holds (a stub of one byte at least, the marker
// and the counts), with every text as long as its field allows, names that
// share nothing with the next and lists without a comma (one byte more
// than their field), must fit it.
TEST(RunTables, LargestTablesOfAHeadFitTheTransferBuffer)
{
    const size_t nRoom = MAX_PAYLOAD_START - 1 - MARKER_LENGTH - 2 * COUNT_SIZE;
    const std::string sList(DISK_NAME_SIZE - 1, 'D');
    const std::string sLine(COMMAND_SIZE - 1, 'L');
    size_t nLargest = 0;
    for (size_t nCommands = 0; nCommands * sizeof(MYEXEDATA) <= nRoom; ++nCommands) {
        SCOPED_TRACE(std::to_string(nCommands) + " commands");
        size_t nFiles = (nRoom - nCommands * sizeof(MYEXEDATA)) / sizeof(FILEHEADER);
        std::vector<FILEHEADER> files;
        for (size_t i = 0; i < nFiles; ++i)
            files.push_back(FileRecord(std::string(FILE_NAME_SIZE - 1, i % 2 != 0 ? 'A' : 'B'), 1));
        unit::RunTexts texts(std::vector<MYEXEDATA>(nCommands, CommandRecord(sList, sList, sLine)), files);
        EXPECT_LE(texts.Bytes().size(), static_cast<size_t>(TRANSFER_SIZE));
        nLargest = std::max(nLargest, texts.Bytes().size());
    }
    std::printf("largest run tables of a head: %zu bytes\n", nLargest);
}

}  // namespace
