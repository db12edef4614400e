// The plain-text parts of the DOS services, run on the host: the path
// strings handed to DOS, the form in which DOS matches a name against a
// directory entry, the free-space arithmetic and what DOS error codes mean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/disk_geometry.h"
#include "platform/dos/entry_names.h"
#include "platform/dos/error_results.h"
#include "platform/dos/path_text.h"
#include "platform/platform.h"

namespace {

// A path function's result: the text, or "<-1>" when it reported -1.
template <typename F>
std::string Written(F fn, const char* szIn, size_t nSize = DOS_PATH_SIZE)
{
    // The buffer is filled with '#', so it holds no zero byte until fn writes one, and the text
    // returned ends exactly where fn ended it. It is one byte longer than the size fn is told.
    std::vector<char> ach(nSize + 1, '#');
    // Any negative result counts as failure, not just -1, and the buffer is then left unread.
    if (fn(szIn, ach.data(), nSize) < 0)
        return "<-1>";
    return ach.data();
}

struct PathCase {
    const char* szName;
    const char* szIn;
    // Size of the output buffer, with the terminating zero counted in.
    size_t nSize;
    const char* szOut;
};

TEST(PathText, DirectoryFunctionsGetNamesWithoutTheFinalSeparator)
{
    // The limit applies to the result, not the input: "ABCD\" has five characters, but "ABCD" and
    // its zero fit in 5 bytes, while "ABCDE" would need 6. A root keeps its separator because "C:"
    // alone means the current directory of drive C.
    const PathCase aCases[] = {
        {"separator_dropped", "C:\\SETUP\\", DOS_PATH_SIZE, "C:\\SETUP"},
        {"slash_dropped", "SUB/", DOS_PATH_SIZE, "SUB"},
        {"only_one_dropped", "SUB\\\\", DOS_PATH_SIZE, "SUB\\"},
        {"drive_root_kept", "C:\\", DOS_PATH_SIZE, "C:\\"},
        {"root_kept", "\\", DOS_PATH_SIZE, "\\"},
        {"bare_name_unchanged", "README.TXT", DOS_PATH_SIZE, "README.TXT"},
        {"fits_exactly", "ABCD\\", 5, "ABCD"},
        {"one_byte_too_long", "ABCDE", 5, "<-1>"},
    };
    for (const PathCase& k : aCases) {
        // Adds the row's name to a failure message; the loop goes on after a failed EXPECT, so one
        // run reports every bad row.
        SCOPED_TRACE(k.szName);
        EXPECT_EQ(k.szOut, Written(CopyWithoutFinalSeparator, k.szIn, k.nSize));
    }
}

TEST(PathText, CanonicalNameGetsADotWhereTheDirectoryHasNoName)
{
    // "D:" becomes "D:." and not "D:\.", which would be the root instead of the drive's current
    // directory. In the last row "AB\" and its zero would fit in 4 bytes, but "AB\." needs 5.
    const PathCase aCases[] = {
        {"empty_is_current_directory", "", DOS_PATH_SIZE, "."},
        {"final_separator", "SUB\\", DOS_PATH_SIZE, "SUB\\."},
        {"bare_drive", "D:", DOS_PATH_SIZE, "D:."},
        {"named_directory_unchanged", "C:\\SETUP", DOS_PATH_SIZE, "C:\\SETUP"},
        {"no_room_for_the_dot", "AB\\", 4, "<-1>"},
    };
    for (const PathCase& k : aCases) {
        SCOPED_TRACE(k.szName);
        EXPECT_EQ(k.szOut, Written(CopyDirectoryName, k.szIn, k.nSize));
    }
}

TEST(PathText, SearchPatternCoversEveryEntryOfTheDirectory)
{
    // A separator is added only after a name. After "B:" or an empty path it would move the search
    // from the current directory to the root. "C:\ABCD\" has 8 characters, so with "*.*" and the
    // zero the result takes 12 bytes, and 11 are too few.
    const PathCase aCases[] = {
        {"full_path_from_fullpath", "C:\\SETUP\\", DOS_PATH_SIZE, "C:\\SETUP\\*.*"},
        {"root", "A:\\", DOS_PATH_SIZE, "A:\\*.*"},
        {"separator_added", "C:\\SETUP", DOS_PATH_SIZE, "C:\\SETUP\\*.*"},
        {"current_directory", "", DOS_PATH_SIZE, "*.*"},
        {"bare_drive", "B:", DOS_PATH_SIZE, "B:*.*"},
        {"slash_kept", "SUB/", DOS_PATH_SIZE, "SUB/*.*"},
        {"fits_exactly", "C:\\ABCD\\", 12, "C:\\ABCD\\*.*"},
        {"one_byte_too_long", "C:\\ABCD\\", 11, "<-1>"},
    };
    for (const PathCase& k : aCases) {
        SCOPED_TRACE(k.szName);
        EXPECT_EQ(k.szOut, Written(SearchPattern, k.szIn, k.nSize));
    }
}

TEST(PathText, DriveNumberAndRootFollowTheLetter)
{
    struct Case {
        const char* szPath;
        unsigned nDrive;
        bool bRoot;
    };
    // Drives count from 1 for A in either case, and 0 means that the path names no drive. A
    // canonical root needs letter, colon and separator with nothing after them, so neither "Z:"
    // nor "\" is one.
    const Case aCases[] = {
        {"A:\\", 1, true},        {"c:\\", 3, true},          {"Z:", 26, false},
        {"C:\\X", 3, false},      {"SUB\\", 0, false},        {"", 0, false},
        {"\\", 0, false},         {"1:\\", 0, false},         {"C:/", 3, true},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szPath);
        EXPECT_EQ(k.nDrive, PathDriveNumber(k.szPath));
        EXPECT_EQ(k.bRoot, IsCanonicalRoot(k.szPath));
    }
}

std::string Form(const char* szName)
{
    char ach[ENTRY_FORM_SIZE];
    EntryForm(szName, ach);
    // Built with an explicit length because the array has no room for a terminating zero; the
    // padding blanks thus take part in the comparison.
    return std::string(ach, ENTRY_FORM_SIZE);
}

TEST(EntryNames, FormIsWhatDosLooksUp)
{
    struct Case {
        const char* szName;
        const char* szIn;
        const char* szForm;
    };
    // Eight characters of base and three of extension, padded with blanks and without the dot:
    // "a_1~b.c$" gives "A_1~B" and three blanks, then "C$" and one.
    const Case aCases[] = {
        {"upper_case_entry", "README.TXT", "README  TXT"},
        {"lower_case_matches", "readme.txt", "README  TXT"},
        {"no_extension", "SETUP", "SETUP      "},
        {"dot_without_extension", "SETUP.", "SETUP      "},
        {"base_cut_to_8", "LONGNAME12.TXT", "LONGNAMETXT"},
        {"extension_cut_to_3", "A.TEXT", "A       TEX"},
        {"high_bytes_kept", "\x82T\xE9.D", "\x82T\xE9     D  "},
        {"only_a_to_z_raised", "a_1~b.c$", "A_1~B   C$ "},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        EXPECT_EQ(k.szForm, Form(k.szIn));
    }
}

TEST(EntryNames, FirstNameWithFormFindsTheLowestIndexBelowTheLimit)
{
    // Three names of 13 bytes each, as a table of records holds them.
    const char achNames[] = "a.txt\0\0\0\0\0\0\0\0B.TXT\0\0\0\0\0\0\0\0A.TXT\0\0\0\0\0\0\0";
    struct Case {
        const char* szName;
        const char* szEntry;
        int nLimit;
        // Index of the match, or nLimit when there is none, so a caller has to compare the result
        // with the limit it passed.
        int nFound;
    };
    // With limit 1 only index 0 is examined, so the result 1 for "B.TXT" means absent, although
    // that name does stand at index 1.
    const Case aCases[] = {
        {"first_of_two_equal_names", "A.TXT", 3, 0},
        {"middle_name", "b.txt", 3, 1},
        {"absent_name_gives_the_limit", "C.TXT", 3, 3},
        {"limit_hides_later_names", "B.TXT", 1, 1},
        {"zero_limit", "A.TXT", 0, 0},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        char achForm[ENTRY_FORM_SIZE];
        EntryForm(k.szEntry, achForm);
        // The table holds plain names 13 bytes apart, yet "A.TXT" finds "a.txt" at index 0: names
        // are compared by their form, not their spelling.
        EXPECT_EQ(k.nFound, FirstNameWithForm(achForm, achNames, k.nLimit, 13));
    }
}

TEST(DiskGeometry, FreeBytesAreCappedAt32Bits)
{
    struct Case {
        const char* szName;
        uint16_t unSectors, unBytes, unFree;
        uint32_t ulFree, ulCluster;
    };
    // 128 * 512 * 65535 is 4294901760 and still fits in 32 bits; with 256 sectors the product is
    // twice that and the cap is returned. The cluster size needs no cap, as even 0xFFFF * 0xFFFF
    // is 0xFFFE0001.
    const Case aCases[] = {
        {"floppy_1440k", 1, 512, 2847, 1457664u, 512u},
        {"full_disk", 4, 512, 0, 0u, 2048u},
        {"largest_fat16", 64, 512, 65535, 2147450880u, 32768u},
        {"product_just_below_the_cap", 128, 512, 65535, 4294901760u, 65536u},
        {"product_beyond_32_bits", 256, 512, 65535, 0xFFFFFFFFu, 131072u},
        {"largest_cluster_factors", 0xFFFF, 0xFFFF, 2, 0xFFFFFFFFu, 0xFFFE0001u},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        // No row expects 1, so an output that the function leaves unwritten shows up, also where 0
        // is expected.
        uint32_t ulFree = 1, ulCluster = 1;
        FreeSpaceFromGeometry(k.unSectors, k.unBytes, k.unFree, &ulFree, &ulCluster);
        EXPECT_EQ(k.ulFree, ulFree);
        EXPECT_EQ(k.ulCluster, ulCluster);
    }
}

// A wrapper's result is minus the DOS error code; the codes are written
// here as DOS documents them.
TEST(DosErrors, ExistenceAndEndOfSearchFollowTheCode)
{
    struct Case {
        const char* szName;
        int32_t lRaw;
        // 1: it exists, 0: it does not, -1: the error leaves the question open.
        int nFound;
        bool bEndOfSearch;
    };
    // The two answers are independent: code 18 ends a search but says nothing about existence,
    // while code 3 means not found without ending a search, so a missing directory is not taken
    // for an empty one.
    const Case aCases[] = {
        {"success", 0, 1, false},
        {"success_with_a_value", 0x10, 1, false},
        {"file_not_found", -2, 0, true},
        {"path_not_found", -3, 0, false},
        {"access_denied", -5, -1, false},
        {"invalid_drive", -15, 0, false},
        {"no_more_files", -18, -1, true},
        {"drive_not_ready", -21, -1, false},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        EXPECT_EQ(k.nFound, dos::FoundResult(k.lRaw));
        EXPECT_EQ(k.bEndOfSearch, dos::IsEndOfSearch(k.lRaw));
    }
}

TEST(ExecErrors, EachDosErrorHasOneMeaning)
{
    struct Case {
        const char* szName;
        uint16_t unError;
        int nResult;
    };
    // Codes are positive here, unlike the negated results above. Only 8 is reported as a lack of
    // memory; 7 concerns memory too but counts as a general failure.
    const Case aCases[] = {
        {"file_not_found", 2, plat::SYSTEM_NOT_FOUND},
        {"path_not_found", 3, plat::SYSTEM_NOT_FOUND},
        {"access_denied", 5, plat::SYSTEM_NOT_RUNNABLE},
        {"memory_blocks_destroyed", 7, plat::SYSTEM_FAILED},
        {"insufficient_memory", 8, plat::SYSTEM_NO_MEMORY},
        {"bad_environment", 10, plat::SYSTEM_FAILED},
        {"bad_format", 11, plat::SYSTEM_NOT_RUNNABLE},
        {"failed_on_critical_error", 83, plat::SYSTEM_FAILED},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        EXPECT_EQ(k.nResult, SystemResultOfExecError(k.unError));
    }
}

}  // namespace
