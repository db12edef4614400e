// Whether names are taken: exists() for one path, findexisting() for many
// names in one directory, both matching names as open does and counting
// links, dangling or not.
#include "host_test_support.h"

#include "platform/platform.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace host_test {
namespace {

// nResult has three values: 1 for a taken name, 0 for a free one and -1 when it cannot be told.
struct ExistsCase {
    const char* szFault;
    const char* szPath;
    int nResult;
};

class HostExisting : public TempDirTest {
protected:
    // The names are in mixed or lower case so that upper-case lookups must go through the case
    // match. An ASSERT that fails in here leaves only this helper, and the calling test runs on.
    void MakeFixture()
    {
        MakeTree({{"file.txt", "f"}, {"Sub/", ""}, {"Sub/inner.dat", "i"}});
        ASSERT_EQ(symlink("file.txt", "link"), 0);
        ASSERT_EQ(symlink("nowhere", "Dangling"), 0);
    }
};

TEST_F(HostExisting, ExistsSeesEveryKindOfEntry)
{
    MakeFixture();
    const ExistsCase aCases[] = {
        {"exact file missed", "file.txt", 1},
        {"case-matched file missed", "FILE.TXT", 1},
        {"directory missed", "SUB", 1},
        {"directory with separator missed", "SUB\\", 1},
        {"file in case-matched directory missed", "SUB\\INNER.DAT", 1},
        {"link missed", "LINK", 1},
        {"dangling link missed", "dangling", 1},
        {"missing name found", "NONE.TXT", 0},
        {"name in a missing directory found", "NODIR\\FILE.TXT", 0},
        {"name below a file found", "FILE.TXT\\X", 0},
        {"prefix taken as a match", "FILE.TX", 0},
    };
    for (const ExistsCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        EXPECT_EQ(plat::exists(c.szPath), c.nResult);
    }
    // A path too long for the system gives -1 and not 0, so a caller cannot take it for a free
    // name.
    std::string strLong(5000, 'A');
    EXPECT_EQ(plat::exists(strLong.c_str()), -1);
}

TEST_F(HostExisting, ExistsCannotTellInAnUnreadableDirectory)
{
    // Root reads every directory, so the check runs as an unprivileged user.
    MakeTree({{"locked/", ""}, {"locked/file.txt", "f"}});
    // The unprivileged user must be able to pass through the scratch directory, or both lookups
    // would fail for the wrong reason.
    ASSERT_EQ(chmod(m_strDir.c_str(), 0755), 0);
    // Mode 0311 grants search but not reading, to the owner and to others alike: a known name can
    // be looked up, but the directory cannot be listed.
    ASSERT_EQ(chmod("locked", 0311), 0);
    // Giving up root cannot be undone, so it happens in a child process and the tests that follow
    // keep their rights.
    int nStatus = RunInChild([] {
        if (geteuid() == 0 && setuid(65534) != 0)
            return 90;
        // The exact spelling needs only search permission and is found. The other spelling needs a
        // listing, which is refused, so the answer has to be -1 and not "free".
        int nExact = plat::exists("locked/file.txt");
        int nCase = plat::exists("LOCKED\\FILE.TXT");
        // The exit status tells failures apart: 9 means only the exact lookup was wrong, while 10
        // and 11 mean the case lookup gave 0 or 1. The 90 above means that root could not be given
        // up.
        return nExact == 1 && nCase == -1 ? 0 : 10 + nCase;
    });
    // The mode is restored before the results are checked, so the directory can be listed and
    // removed even when a check fails.
    ASSERT_EQ(chmod("locked", 0755), 0);
    ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
}

// A slot has room for twelve characters and a NUL. A longer name would be cut by NameTable and
// fill its slot without a terminator.
enum { STRIDE = 13 };

// The names laid out as findexisting takes them, STRIDE bytes apart.
std::string NameTable(const std::vector<std::string>& names)
{
    std::string strTable;
    for (const std::string& strName : names) {
        std::string strSlot = strName;
        // Padding with NULs both ends the name and keeps the step even: "A.TXT" is followed by
        // eight NULs, and the third name starts at byte 26.
        strSlot.resize(STRIDE, '\0');
        strTable += strSlot;
    }
    return strTable;
}

struct FindCase {
    const char* szFault;
    const char* szDir;
    std::vector<std::string> names;
    // The index of the first taken name in list order, the number of names when all are free, or
    // -1 when the directory cannot be read. An empty list therefore gives 0.
    int nResult;
    const char* szSpelling;  // the entry found, as the directory spells it
};

TEST_F(HostExisting, FindexistingGivesTheFirstTakenNameAndItsSpelling)
{
    MakeFixture();
    // The order of the list decides, not the order in which the directory yields its entries: with
    // "SUB" at 1 and "FILE.TXT" at 3 both taken, the answer is 1. Of "LINK" and "link", which
    // match the same entry, the earlier one counts.
    const FindCase aCases[] = {
        {"free names reported taken", "", {"A.TXT", "B.TXT", "FILE.TX", "FILE.TXT2"}, 4, ""},
        {"exact file missed", "", {"A.TXT", "file.txt"}, 1, "file.txt"},
        {"case-matched file missed", "", {"A.TXT", "B.TXT", "FILE.TXT"}, 2, "file.txt"},
        {"directory missed", "", {"A.TXT", "SUB"}, 1, "Sub"},
        {"link missed", "", {"A.TXT", "LINK"}, 1, "link"},
        {"dangling link missed", "", {"A.TXT", "DANGLING"}, 1, "Dangling"},
        {"later name in list order taken first", "", {"A.TXT", "SUB", "B", "FILE.TXT"}, 1, "Sub"},
        {"repeated name not found", "", {"X", "LINK", "link", "X"}, 1, "link"},
        {"name in the directory not found", "SUB\\", {"A", "INNER.DAT"}, 1, "inner.dat"},
        {"parent's entry found in the directory", "SUB\\", {"FILE.TXT", "LINK"}, 2, ""},
        {"empty list not handled", "", {}, 0, ""},
        {"missing directory accepted", "NODIR\\", {"A"}, -1, ""},
    };
    for (const FindCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        std::string strTable = NameTable(c.names);
        // The old text shows that the buffer is emptied when no name is found, and also when the
        // directory is missing.
        char szFound[13] = "stale";
        EXPECT_EQ(plat::findexisting(c.szDir, strTable.data(), static_cast<uint16_t>(c.names.size()),
                                     STRIDE, szFound, sizeof szFound),
                  c.nResult);
        EXPECT_STREQ(szFound, c.szSpelling);
        EXPECT_EQ(plat::findexisting(c.szDir, strTable.data(), static_cast<uint16_t>(c.names.size()),
                                     STRIDE, nullptr, 0),
                  c.nResult)
            << "without room for the spelling";
    }
}

TEST_F(HostExisting, FindexistingReadsTheDirectoryOnce)
{
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i)
        names.push_back("F" + std::to_string(i) + ".DAT");
    // These 667 files resemble the wanted names but start with another letter, so the scan has to
    // pass over them without a match.
    for (int i = 0; i < 2000; i += 3)
        WriteFile("g" + std::to_string(i) + ".dat", "");
    // Only the last name in the table is taken, so the expected index is 1999 and no early hit can
    // shorten the work.
    WriteFile("f1999.dat", "");
    std::string strTable = NameTable(names);
    // The counter is read before and after, and only the difference matters, so directories opened
    // earlier do not count.
    int nBefore = OpendirCalls();
    EXPECT_EQ(plat::findexisting("", strTable.data(), 2000, STRIDE, nullptr, 0), 1999);
    EXPECT_EQ(OpendirCalls() - nBefore, 1);
}

}  // namespace
}  // namespace host_test
