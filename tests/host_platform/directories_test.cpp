// Directories: mkdir and rmdir by the path rules, fullpath's absolute form,
// and the free space of the file system that holds a directory.
#include "host_test_support.h"

#include "platform/platform.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace host_test {
namespace {

using Tree_t = std::map<std::string, std::string>;

// szFault says what has gone wrong if the case fails. The case starts from entries and calls the
// function with szPath, and expected is the whole directory afterwards, where a directory is
// listed with a trailing slash and the content "/".
struct DirCase {
    const char* szFault;
    std::vector<Entry> entries;
    const char* szPath;
    int nResult;
    Tree_t expected;
};

class HostDirectories : public TempDirTest {};

TEST_F(HostDirectories, MkdirCreatesOneLevelAsWritten)
{
    // Names that exist are matched without regard to case, while a new last name keeps its
    // spelling: "SUB\NEW" beside "sub" gives "sub/NEW". Only one level is made, so "A\B" without
    // "A" fails and leaves nothing behind.
    const DirCase aCases[] = {
        {"new directory not created as given", {}, "NEW", 0, {{"NEW/", "/"}}},
        {"trailing separator refused", {}, "NEW\\", 0, {{"NEW/", "/"}}},
        {"case-matched parent not used", {{"sub/", ""}}, "SUB\\NEW", 0,
         {{"sub/", "/"}, {"sub/NEW/", "/"}}},
        {"case-matched existing directory made again", {{"sub/", ""}}, "SUB", -1, {{"sub/", "/"}}},
        {"existing file replaced", {{"f", "x"}}, "F", -1, {{"f", "x"}}},
        {"missing parent made", {}, "A\\B", -1, {}},
        {"empty path accepted", {}, "", -1, {}},
    };
    for (const DirCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        // The fixture is run again by hand for each row, because Tree() is compared as a whole and
        // leftovers of the row before would count against this one.
        TearDown();
        SetUp();
        MakeTree(c.entries);
        EXPECT_EQ(plat::mkdir(c.szPath), c.nResult);
        EXPECT_EQ(Tree(), c.expected);
    }
}

TEST_F(HostDirectories, RmdirRemovesOnlyAnEmptyDirectory)
{
    const DirCase aCases[] = {
        {"empty directory kept", {{"sub/", ""}}, "sub", 0, {}},
        {"case-matched directory kept", {{"sub/", ""}}, "SUB\\", 0, {}},
        {"nested directory kept", {{"a/", ""}, {"a/b/", ""}}, "A\\B", 0, {{"a/", "/"}}},
        {"full directory removed", {{"sub/", ""}, {"sub/f", "x"}}, "SUB", -1,
         {{"sub/", "/"}, {"sub/f", "x"}}},
        {"file removed", {{"f", "x"}}, "F", -1, {{"f", "x"}}},
        {"missing directory reported removed", {}, "GONE", -1, {}},
    };
    for (const DirCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        TearDown();
        SetUp();
        MakeTree(c.entries);
        EXPECT_EQ(plat::rmdir(c.szPath), c.nResult);
        // The tree is compared after refusals too, since a call could return -1 and still have
        // removed something. In the nested case the parent "a" has to stay.
        EXPECT_EQ(Tree(), c.expected);
    }
}

struct FullpathCase {
    const char* szFault;
    const char* szDir;
    const char* szTail;  // behind the scratch directory's real path; null: -1
};

TEST_F(HostDirectories, FullpathGivesTheRealDirectoryWithASeparator)
{
    MakeTree({{"sub/", ""}, {"sub/deep/", ""}, {"f", "x"}});
    ASSERT_EQ(symlink("sub/deep", "shortcut"), 0);
    char szReal[PATH_MAX];
    // The scratch directory may itself be reached through a link, so expected paths are built on
    // its resolved form and not on m_strDir.
    ASSERT_NE(realpath(m_strDir.c_str(), szReal), nullptr);
    const FullpathCase aCases[] = {
        {"current directory missed", "", "/"},
        {"dot not resolved", ".\\", "/"},
        {"case-matched directory missed", "SUB", "/sub/"},
        {"separator doubled", "SUB\\DEEP\\", "/sub/deep/"},
        {"parent component kept", "SUB\\..\\SUB\\DEEP", "/sub/deep/"},
        {"link not resolved", "SHORTCUT", "/sub/deep/"},
        {"file taken as a directory", "F", nullptr},
        {"missing directory accepted", "NODIR", nullptr},
    };
    for (const FullpathCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        // PATH_MAX already counts the NUL; the extra bytes leave room for the separator that
        // fullpath adds.
        char szOut[PATH_MAX + 2];
        int rc = plat::fullpath(c.szDir, szOut, sizeof szOut);
        if (c.szTail == nullptr) {
            EXPECT_EQ(rc, -1);
        } else {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(std::string(szOut), std::string(szReal) + c.szTail);
        }
    }
    // Two bytes hold exactly "/" and the NUL. The root already ends in a separator, so a second
    // one would not fit here.
    char szRoot[2];
    EXPECT_EQ(plat::fullpath("\\", szRoot, sizeof szRoot), 0);
    EXPECT_STREQ(szRoot, "/");
}

TEST_F(HostDirectories, FullpathThatDoesNotFitIsRefused)
{
    MakeTree({{"sub/", ""}});
    char szReal[PATH_MAX];
    ASSERT_NE(realpath("sub", szReal), nullptr);
    // A real path of 20 characters needs 22 bytes: 21 must be refused and 22 accepted. This
    // catches a size check that forgets either the separator or the NUL.
    size_t nNeeded = std::string(szReal).size() + 2;  // separator and NUL
    std::vector<char> buf(nNeeded, '#');
    EXPECT_EQ(plat::fullpath("SUB", buf.data(), nNeeded - 1), -1);
    ASSERT_EQ(plat::fullpath("SUB", buf.data(), nNeeded), 0);
    EXPECT_EQ(std::string(buf.data()), std::string(szReal) + "/");
}

// The free figure the backend must give for strDir, from statvfs directly.
uint64_t ExpectedFree(const std::string& strDir)
{
    struct statvfs vfs;
    if (statvfs(strDir.c_str(), &vfs) != 0)
        return 0;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The cast comes
    // before the multiplication so that the product is formed in 64 bits even where the fields are
    // narrower.
    uint64_t ullFree = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    // diskfree reports through a uint32_t, so larger figures are held at its maximum: 10 GiB free
    // becomes 4294967295 and not the remainder of a wrap.
    return ullFree > 0xFFFFFFFFu ? 0xFFFFFFFFu : ullFree;
}

TEST_F(HostDirectories, DiskfreeReportsTheAvailableSpaceInFragments)
{
    MakeTree({{"sub/", ""}});
    struct statvfs vfs;
    ASSERT_EQ(statvfs(m_strDir.c_str(), &vfs), 0);
    const char* const aszDirs[] = {"", "SUB", "SUB\\", "/"};
    for (const char* szDir : aszDirs) {
        SCOPED_TRACE(szDir);
        // The first three arguments lie in the scratch directory and share its file system. The
        // root may be on another one with its own fragment size, so for it only the return code is
        // checked.
        std::string strHost = szDir[0] == '/' ? "/" : m_strDir;
        uint64_t ullBefore = ExpectedFree(strHost);
        uint32_t ulFree = 0, ulCluster = 0;
        ASSERT_EQ(plat::diskfree(szDir, &ulFree, &ulCluster), 0);
        uint64_t ullAfter = ExpectedFree(strHost);
        if (szDir[0] != '/') {
            EXPECT_EQ(ulCluster, vfs.f_frsize);
            // Other programs may write meanwhile: the figure lies between the
            // two readings taken around it, within a few megabytes.
            uint64_t ullLow = std::min(ullBefore, ullAfter) - std::min<uint64_t>(ullBefore, 1u << 22);
            // The margin 1u << 22 is 4 MiB, or 4194304 bytes.
            uint64_t ullHigh = std::max(ullBefore, ullAfter) + (1u << 22);
            EXPECT_GE(ulFree, ullLow);
            EXPECT_LE(ulFree, ullHigh);
            // Free space is a whole number of clusters unless it was capped: 4294967295 leaves
            // 4095 when divided by 4096. For a capped figure the remainder is therefore compared
            // with itself, which checks nothing.
            EXPECT_EQ(ulFree % ulCluster, ullBefore == 0xFFFFFFFFu ? ulFree % ulCluster : 0u);
        }
    }
    uint32_t ulFree = 7, ulCluster = 7;
    EXPECT_EQ(plat::diskfree("NODIR", &ulFree, &ulCluster), -1);
}

}  // namespace
}  // namespace host_test
