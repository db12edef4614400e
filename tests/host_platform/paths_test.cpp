// The path lookup: separators, case-insensitive matching of every
// component, and its deterministic choice among several matches. Each
// fixture file holds its own path, so reading it shows which one was found.
#include "host_test_support.h"

#include "platform/host/host_paths.h"
#include "platform/platform.h"

#include <string>
#include <vector>

namespace host_test {
namespace {

// A file whose contents name it.
Entry File(const std::string& strPath)
{
    return Entry{strPath, strPath};
}

// strPath must end in '/', otherwise MakeTree writes an empty file instead of a directory.
Entry Dir(const std::string& strPath)
{
    return Entry{strPath, ""};
}

// One row of the lookup table. szFault names the mistake that a failing row points to, and
// szReached is the on-disk spelling of the expected file, compared with the contents that File()
// stored in it.
struct LookupCase {
    const char* szFault;
    std::vector<Entry> entries;
    const char* szPath;
    const char* szReached;  // null: the open must fail
};

class HostPaths : public TempDirTest {};

// An exact name wins; otherwise the match that sorts first by byte value is taken, whatever the
// creation order. For "abC" among abc, aBC and ABc the answer is ABc, because 'A' (0x41) sorts
// before 'a' (0x61). The same choice applies to directories, so SUB leads to Sub and not to sUB.
TEST_F(HostPaths, OpenForReadingFindsTheRightEntry)
{
    // The bracket, at sign and non-ASCII rows pair characters that differ only by 0x20, like '['
    // (0x5B) and '{' (0x7B). Folding by flipping that bit without checking for a letter would
    // wrongly match them. "C:" is looked up like any other component, so it is found only where a
    // directory c: exists.
    const LookupCase aCases[] = {
        {"exact name not found", {File("file.txt")}, "file.txt", "file.txt"},
        {"upper-cased name misses lower-case file", {File("file.txt")}, "FILE.TXT", "file.txt"},
        {"mixed-case file missed", {File("Disk1.Bin")}, "DISK1.BIN", "Disk1.Bin"},
        {"directory component not matched", {Dir("sub/"), File("sub/file.txt")}, "SUB\\FILE.TXT",
         "sub/file.txt"},
        {"forward slash not a separator", {Dir("sub/"), File("sub/file.txt")}, "SUB/FILE.TXT",
         "sub/file.txt"},
        {"separators mixed", {Dir("a/"), Dir("a/b/"), File("a/b/c")}, "A/B\\C", "a/b/c"},
        {"deep mixed-case directories",
         {Dir("Setup/"), Dir("Setup/data/"), File("Setup/data/Disk1.Bin")},
         "SETUP\\DATA\\DISK1.BIN", "Setup/data/Disk1.Bin"},
        {"first created case match taken", {File("aBC"), File("Abc")}, "ABC", "Abc"},
        {"last created case match taken", {File("Abc"), File("aBC")}, "ABC", "Abc"},
        {"not the smallest of three case matches", {File("abc"), File("aBC"), File("ABc")}, "abC",
         "ABc"},
        {"first listed of many case matches taken",
         {File("ABC"), File("ABc"), File("AbC"), File("Abc"), File("aBC"), File("aBc"), File("abC")},
         "abc", "ABC"},
        {"first listed of many longer case matches taken",
         {File("READ.ME"), File("read.me"), File("Read.me"), File("rEAD.ME"), File("ReAd.Me"),
          File("read.ME"), File("READ.me")},
         "rEaD.mE", "READ.ME"},
        {"case match preferred to exact name", {File("Abc"), File("aBC")}, "aBC", "aBC"},
        {"directory case matches in wrong order",
         {Dir("sUB/"), File("sUB/x"), Dir("Sub/"), File("Sub/x")}, "SUB\\X", "Sub/x"},
        {"empty component breaks lookup", {Dir("sub/"), File("sub/file.txt")}, "SUB\\\\FILE.TXT",
         "sub/file.txt"},
        {"doubled slash breaks lookup", {Dir("sub/"), File("sub/file.txt")}, "SUB//FILE.TXT",
         "sub/file.txt"},
        {"dot component breaks lookup", {Dir("sub/"), File("sub/file.txt")}, ".\\SUB\\FILE.TXT",
         "sub/file.txt"},
        {"parent component breaks lookup", {Dir("sub/"), File("other.txt")}, "SUB\\..\\OTHER.TXT",
         "other.txt"},
        {"drive designation stripped", {File("file.txt")}, "C:\\FILE.TXT", nullptr},
        {"drive designation not a plain name", {Dir("c:/"), File("c:/file.txt")}, "C:\\FILE.TXT",
         "c:/file.txt"},
        {"brackets folded like letters", {File("[x]")}, "{X}", nullptr},
        {"at sign folded to backquote", {File("@")}, "`", nullptr},
        {"non-ASCII bytes folded", {File("\xe4.txt")}, "\xc4.TXT", nullptr},
        {"prefix taken as a match", {File("file.txt")}, "FILE.TX", nullptr},
        {"longer name taken as a match", {File("file.txt")}, "FILE.TXT2", nullptr},
        {"missing file opened", {File("file.txt")}, "NONE.TXT", nullptr},
        {"missing directory bridged", {File("file.txt")}, "NODIR\\FILE.TXT", nullptr},
        {"directory opened as a file", {Dir("sub/")}, "SUB", nullptr},
        {"directory with trailing separator opened", {Dir("sub/")}, "SUB\\", nullptr},
        {"current directory opened as a file", {}, ".", nullptr},
        {"file with trailing separator opened", {File("file.txt")}, "FILE.TXT\\", nullptr},
        {"empty path opened", {File("file.txt")}, "", nullptr},
    };
    for (const LookupCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        // Gives each row an empty scratch directory, since leftovers of an earlier row could add
        // case matches. The order matters: the framework has already run SetUp once, and its own
        // TearDown cleans up after the last row.
        TearDown();
        SetUp();
        MakeTree(c.entries);
        int nHandle = plat::open(c.szPath, plat::OPEN_READ);
        if (c.szReached == nullptr) {
            EXPECT_EQ(nHandle, -1);
            // Releases the handle if the open succeeded against expectation, so that one failing
            // row does not leave it open for the rest.
            plat::close(nHandle);
            continue;
        }
        // Stops the whole test, not just this row, because reading from a failed handle would
        // prove nothing.
        ASSERT_GE(nHandle, 0);
        EXPECT_EQ(ReadAll(nHandle), c.szReached);
        EXPECT_EQ(plat::close(nHandle), 0);
    }
}

TEST_F(HostPaths, AbsolutePathStaysAbsolute)
{
    MakeTree({Dir("sub/"), File("sub/file.txt")});
    // From the root, a lookup that lost the leading separator or started in the scratch directory
    // would miss the file. TearDown goes back to the saved directory by its absolute path, so this
    // change needs no undoing here.
    std::string strElsewhere = "/";  // the lookup must not depend on the current directory
    ASSERT_EQ(chdir(strElsewhere.c_str()), 0);

    std::string strSlash = m_strDir + "/SUB/FILE.TXT";
    std::string strBackslash = m_strDir + "\\SUB\\FILE.TXT";
    // strBackslash still has forward slashes in its scratch directory part. This third form turns
    // those round as well, so even the leading separator that marks the path as absolute is a
    // backslash.
    std::string strRootBackslash = strBackslash;
    for (char& ch : strRootBackslash) {
        if (ch == '/')
            ch = '\\';
    }
    for (const std::string& strPath : {strSlash, strBackslash, strRootBackslash}) {
        SCOPED_TRACE(strPath);
        int nHandle = plat::open(strPath.c_str(), plat::OPEN_READ);
        ASSERT_GE(nHandle, 0);
        EXPECT_EQ(ReadAll(nHandle), "sub/file.txt");
        plat::close(nHandle);
    }
}

// szHost is the complete expected result, compared byte for byte, including any trailing
// separator.
struct ResolveCase {
    const char* szFault;
    const char* szPath;
    const char* szHost;
};

TEST_F(HostPaths, ResolvedPathKeepsItsShape)
{
    // Only sub/ exists, so SUB takes the spelling on disk while NEW.TXT, which matches nothing,
    // keeps its own and can serve as the name of a new file. Runs of separators shrink to one, as
    // "SUB\\\NEW" gives "sub/NEW", but a single trailing one survives as "sub/". The "/tmp" row
    // relies on the system's own directory of that name, which the scratch directory needs anyway.
    MakeTree({Dir("sub/")});
    const ResolveCase aCases[] = {
        {"backslash kept", "SUB\\NEW.TXT", "sub/NEW.TXT"},
        {"trailing separator dropped", "SUB\\", "sub/"},
        {"empty components kept", "SUB\\\\\\NEW", "sub/NEW"},
        {"leading separators doubled", "\\\\TMP", "/tmp"},
        {"root lost", "/", "/"},
        {"new name case changed", "NoSuch\\Name", "NoSuch/Name"},
        {"empty path changed", "", ""},
    };
    for (const ResolveCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        char szHost[plat::HOST_PATH_MAX];
        // Success is expected even for names that do not exist: resolving only spells the path,
        // and it is the later open that fails.
        ASSERT_EQ(plat::ResolveHostPath(c.szPath, szHost, sizeof szHost), 0);
        EXPECT_STREQ(szHost, c.szHost);
    }
}

TEST_F(HostPaths, ResultThatDoesNotFitIsRefused)
{
    // Room for seven characters and the terminating null. "ABCDEFGH" needs nine bytes and is
    // refused, "ABC\DEF" needs exactly eight and fits, and a trailing separator on the latter
    // brings it to nine again. The result must be refused rather than cut short, since a shortened
    // path could name a different file.
    char szHost[8];
    EXPECT_EQ(plat::ResolveHostPath("ABCDEFGH", szHost, sizeof szHost), -1);
    EXPECT_EQ(plat::ResolveHostPath("ABC\\DEF", szHost, sizeof szHost), 0);
    EXPECT_STREQ(szHost, "ABC/DEF");
    EXPECT_EQ(plat::ResolveHostPath("ABC\\DEF\\", szHost, sizeof szHost), -1);

    // The limit has to hold through open as well, both for reading and for creating, where a
    // truncated name would leave a stray file behind.
    std::string strLong(plat::HOST_PATH_MAX + 10, 'A');
    EXPECT_EQ(plat::open(strLong.c_str(), plat::OPEN_READ), -1);
    EXPECT_EQ(plat::open(strLong.c_str(), plat::OPEN_CREATE), -1);
}

}  // namespace
}  // namespace host_test
