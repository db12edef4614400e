// File handles: the open modes with the path lookup, exclusive creation,
// refusal of what is not an ordinary file, byte-exact reading and writing,
// filelength, close and remove.
#include "host_test_support.h"

#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace host_test {
namespace {

using Tree_t = std::map<std::string, std::string>;

// szFault names the fault that a failing row reveals. When bOpens is false nothing is written, and
// expected shows that the refused open left the directory as it was.
struct WriteCase {
    const char* szFault;
    std::vector<Entry> entries;
    int nMode;
    const char* szPath;
    bool bOpens;
    Tree_t expected;  // the whole scratch directory after writing "new"
};

class HostFiles : public TempDirTest {};

TEST_F(HostFiles, CreateAndAppendReachTheRightFile)
{
    // Where two names match without regard to case and neither is exact, the first in byte order
    // is expected: 'A' is 65 and 'a' is 97, so "ABC" reaches "Abc" and "aBC" keeps its contents.
    const WriteCase aCases[] = {
        {"new file not created as given", {}, plat::OPEN_CREATE, "NEW.TXT", true,
         {{"NEW.TXT", "new"}}},
        {"case match not replaced", {{"readme.txt", "old contents"}}, plat::OPEN_CREATE,
         "README.TXT", true, {{"readme.txt", "new"}}},
        {"exact file not truncated", {{"a.bin", "0123456789"}}, plat::OPEN_CREATE, "a.bin", true,
         {{"a.bin", "new"}}},
        {"wrong one of two case matches replaced", {{"aBC", "1"}, {"Abc", "2"}}, plat::OPEN_CREATE,
         "ABC", true, {{"Abc", "new"}, {"aBC", "1"}}},
        {"case-matched directory not used", {{"sub/", ""}}, plat::OPEN_CREATE, "SUB\\OUT.BIN", true,
         {{"sub/", "/"}, {"sub/OUT.BIN", "new"}}},
        {"directory created over", {{"sub/", ""}}, plat::OPEN_CREATE, "SUB", false,
         {{"sub/", "/"}}},
        {"missing directory made", {}, plat::OPEN_CREATE, "NODIR\\A.TXT", false, {}},
        {"append does not add at the end", {{"log", "ab"}}, plat::OPEN_APPEND, "log", true,
         {{"log", "abnew"}}},
        {"append misses case match", {{"sub/", ""}, {"sub/log", "ab"}}, plat::OPEN_APPEND,
         "SUB\\LOG", true, {{"sub/", "/"}, {"sub/log", "abnew"}}},
        {"append creates a missing file", {}, plat::OPEN_APPEND, "NEW.LOG", false, {}},
        {"append opens a directory", {{"sub/", ""}}, plat::OPEN_APPEND, "SUB", false,
         {{"sub/", "/"}}},
        {"unknown mode accepted", {}, 7, "NEW.TXT", false, {}},
    };
    for (const WriteCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        // Each row needs an empty scratch directory to start from, as files left by an earlier row
        // would be matched by name and would also appear in Tree().
        TearDown();
        SetUp();
        MakeTree(c.entries);
        int nHandle = plat::open(c.szPath, c.nMode);
        if (c.bOpens) {
            ASSERT_GE(nHandle, 0);
            EXPECT_EQ(plat::write(nHandle, "new", 3), 3);
            EXPECT_EQ(plat::close(nHandle), 0);
        } else {
            EXPECT_EQ(nHandle, -1);
        }
        // Comparing the whole tree after the close catches a write that went to a second, newly
        // made file as well as one that never arrived.
        EXPECT_EQ(Tree(), c.expected);
    }
}

TEST_F(HostFiles, AppendWritesLandAtTheEnd)
{
    WriteFile("log", "12");
    int nHandle = plat::open("LOG", plat::OPEN_APPEND);
    ASSERT_GE(nHandle, 0);
    EXPECT_EQ(plat::write(nHandle, "ab", 2), 2);
    WriteFile("other", "");  // unrelated activity between writes
    // The second write must follow the first and not return to the position found at opening: "12"
    // grows to "12ab" and then to "12abcd".
    EXPECT_EQ(plat::write(nHandle, "cd", 2), 2);
    EXPECT_EQ(plat::close(nHandle), 0);
    EXPECT_EQ(ReadFile("log"), "12abcd");
}

TEST_F(HostFiles, CreatedFileIsOrdinaryWithUmaskApplied)
{
    // The mask belongs to the whole process. It is set to a known value for the one open and put
    // back before an ASSERT can leave the test.
    mode_t nMask = umask(022);
    int nHandle = plat::open("NEW.BIN", plat::OPEN_CREATE);
    umask(nMask);
    ASSERT_GE(nHandle, 0);
    EXPECT_EQ(plat::close(nHandle), 0);
    struct stat st;
    ASSERT_EQ(stat("NEW.BIN", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask 022 takes writing from group and others. What remains is reading and writing for
    // the owner, reading for the rest, and no execute bits.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(HostFiles, BytesPassUnchangedInLargePieces)
{
    std::string strData;
    // As 7 is odd, 256 steps in a row pass through all 256 byte values, so a translated line end
    // or a stop at Ctrl-Z would change the contents.
    for (int i = 0; i < 32768 + 300; ++i)
        strData.push_back(static_cast<char>(i * 7 % 256));  // CR, LF, Ctrl-Z and NUL included
    int nHandle = plat::open("DATA.BIN", plat::OPEN_CREATE);
    ASSERT_GE(nHandle, 0);
    // 32768 is one more than a signed 16-bit number can hold; a count kept in such a type would
    // come back negative and look like a failure.
    EXPECT_EQ(plat::write(nHandle, strData.data(), 32768), 32768);
    EXPECT_EQ(plat::write(nHandle, strData.data() + 32768, 300), 300);
    // Writing nothing is a success with the count 0 and must neither shorten nor lengthen the
    // file.
    EXPECT_EQ(plat::write(nHandle, strData.data(), 0), 0);
    EXPECT_EQ(plat::close(nHandle), 0);
    EXPECT_EQ(ReadFile("DATA.BIN"), strData);

    std::vector<char> buf(32768);
    nHandle = plat::open("data.bin", plat::OPEN_READ);
    ASSERT_GE(nHandle, 0);
    EXPECT_EQ(plat::read(nHandle, buf.data(), 32768), 32768);
    EXPECT_EQ(std::string(buf.data(), 32768), strData.substr(0, 32768));
    // The file has 300 bytes left, so the full request gives a short count. The read after it
    // gives 0 for the end, which stays distinct from -1 for an error.
    EXPECT_EQ(plat::read(nHandle, buf.data(), 32768), 300);
    EXPECT_EQ(std::string(buf.data(), 300), strData.substr(32768));
    EXPECT_EQ(plat::read(nHandle, buf.data(), 32768), 0);
    EXPECT_EQ(plat::close(nHandle), 0);
}

TEST_F(HostFiles, FilelengthKeepsThePosition)
{
    WriteFile("f.bin", "0123456789");
    int nHandle = plat::open("F.BIN", plat::OPEN_READ);
    ASSERT_GE(nHandle, 0);
    char achBuf[4];
    ASSERT_EQ(plat::read(nHandle, achBuf, 3), 3);
    EXPECT_EQ(plat::filelength(nHandle), 10);
    ASSERT_EQ(plat::read(nHandle, achBuf, 4), 4);
    // Three bytes were read before the length was asked for, so reading must go on at offset 3. A
    // length found by seeking without going back would leave nothing to read.
    EXPECT_EQ(std::string(achBuf, 4), "3456");
    EXPECT_EQ(plat::close(nHandle), 0);

    nHandle = plat::open("EMPTY", plat::OPEN_CREATE);
    ASSERT_GE(nHandle, 0);
    EXPECT_EQ(plat::filelength(nHandle), 0);
    EXPECT_EQ(plat::write(nHandle, "abc", 3), 3);
    // The length includes bytes written through the still open handle, without a close in between.
    EXPECT_EQ(plat::filelength(nHandle), 3);
    EXPECT_EQ(plat::close(nHandle), 0);
}

TEST_F(HostFiles, SeekMovesTheReadPositionFromTheStart)
{
    WriteFile("f.bin", "0123456789");
    int nHandle = plat::open("F.BIN", plat::OPEN_READ);
    ASSERT_GE(nHandle, 0);
    char achBuf[4];
    // All rows share one handle, so their order matters. The third row starts at position 4, after
    // "0123" was read; a seek relative to that would give "6789" instead of "2345".
    const struct {
        const char* szName;
        uint32_t ulOffset;
        // What a read of 4 bytes returns at that offset: from 9 in a file of ten bytes only one is
        // left, and from 10 none.
        int nRead;
        std::string sBytes;
    } cases[] = {
        {"forward", 6, 4, "6789"},
        {"back_to_the_start", 0, 4, "0123"},
        {"from_the_start_not_from_here", 2, 4, "2345"},
        {"to_the_last_byte", 9, 1, "9"},
        {"to_the_end", 10, 0, ""},
        {"past_the_end", 1000, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        // Going past the end is no error in itself; only the read that follows shows it, by
        // returning 0.
        EXPECT_EQ(plat::seek(nHandle, c.ulOffset), 0);
        ASSERT_EQ(plat::read(nHandle, achBuf, 4), c.nRead);
        EXPECT_EQ(std::string(achBuf, static_cast<size_t>(c.nRead)), c.sBytes);
    }
    EXPECT_EQ(plat::close(nHandle), 0);
    // Nothing is opened between the close and this call, so the number cannot have been given to
    // another file.
    EXPECT_EQ(plat::seek(nHandle, 0), -1);
    EXPECT_EQ(plat::seek(-1, 0), -1);
}

TEST_F(HostFiles, BadHandlesAreRefused)
{
    char ch = 0;
    EXPECT_EQ(plat::close(-1), -1);
    EXPECT_EQ(plat::read(-1, &ch, 1), -1);
    EXPECT_EQ(plat::write(-1, &ch, 1), -1);
    EXPECT_EQ(plat::filelength(-1), -1);

    WriteFile("f", "x");
    int nHandle = plat::open("f", plat::OPEN_READ);
    ASSERT_GE(nHandle, 0);
    EXPECT_EQ(plat::close(nHandle), 0);
    // A second close must fail and not be taken as already done. An open placed between the two
    // could receive the same number, and this line would then close that file.
    EXPECT_EQ(plat::close(nHandle), -1);
    EXPECT_EQ(plat::filelength(nHandle), -1);

    nHandle = plat::open("f", plat::OPEN_READ);
    ASSERT_GE(nHandle, 0);
    EXPECT_EQ(plat::write(nHandle, "y", 1), -1);  // read-only handle
    EXPECT_EQ(plat::close(nHandle), 0);
    EXPECT_EQ(ReadFile("f"), "x");
}

TEST_F(HostFiles, WriteThatCannotGrowTheFileFails)
{
    // A file size limit stands in for a full disk: nothing fits gives -1,
    // part of the bytes fitting gives the short count.
    WriteFile("full.bin", "");
    // The handle is opened before the limit is lowered, so that only the writes meet it.
    int nHandle = plat::open("FULL.BIN", plat::OPEN_APPEND);
    ASSERT_GE(nHandle, 0);
    struct rlimit rlOld;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &rlOld), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the system call fails with an error that write can report.
    void (*pfnOldXfsz)(int) = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; the hard one is copied from the old values, so the process may
    // raise the limit again without special rights.
    struct rlimit rlSmall = rlOld;
    rlSmall.rlim_cur = 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &rlSmall), 0);
    // Two of the three bytes fit, so the count is 2. The file then stands at its limit and the
    // next byte does not fit at all, which gives -1.
    int nShort = plat::write(nHandle, "abc", 3);
    int nNone = plat::write(nHandle, "d", 1);
    // The limit holds for all files of the process, including a log that gtest's output may go to.
    // It is lifted before the checks, which might have to print.
    setrlimit(RLIMIT_FSIZE, &rlOld);
    signal(SIGXFSZ, pfnOldXfsz);
    EXPECT_EQ(plat::close(nHandle), 0);
    EXPECT_EQ(nShort, 2);
    EXPECT_EQ(nNone, -1);
    EXPECT_EQ(ReadFile("full.bin"), "ab");
}

// As each row creates at most one file, expected also shows that what stood at szPath before kept
// its contents.
struct CreateNewCase {
    const char* szFault;
    std::vector<Entry> entries;
    const char* szLink;    // a symbolic link "link" to this target, when not null
    const char* szPath;
    bool bOpens;
    Tree_t expected;  // the whole scratch directory after writing "new"
};

TEST_F(HostFiles, CreateNewMakesOnlyAFreshFile)
{
    // Directories on the way are matched without regard to case, but the last name is taken as
    // written. "README.TXT" is therefore created beside "readme.txt", while the same call with
    // OPEN_CREATE would have replaced the old file.
    const CreateNewCase aCases[] = {
        {"new file not created as given", {}, nullptr, "NEW.TXT", true, {{"NEW.TXT", "new"}}},
        {"existing file overwritten", {{"a.txt", "old"}}, nullptr, "a.txt", false,
         {{"a.txt", "old"}}},
        {"existing directory accepted", {{"sub/", ""}}, nullptr, "sub", false, {{"sub/", "/"}}},
        {"link to a file followed", {{"outside.txt", "old"}}, "outside.txt", "link", false,
         {{"link", "-> outside.txt"}, {"outside.txt", "old"}}},
        {"dangling link followed", {}, "outside.txt", "link", false, {{"link", "-> outside.txt"}}},
        {"case-matched directory not used", {{"sub/", ""}}, nullptr, "SUB\\NEW.TXT", true,
         {{"sub/", "/"}, {"sub/NEW.TXT", "new"}}},
        {"last name looked up ignoring case", {{"readme.txt", "old"}}, nullptr, "README.TXT", true,
         {{"README.TXT", "new"}, {"readme.txt", "old"}}},
        {"missing directory made", {}, nullptr, "NODIR\\A.TXT", false, {}},
    };
    for (const CreateNewCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        TearDown();
        SetUp();
        MakeTree(c.entries);
        if (c.szLink != nullptr) {
            // The link is made after the entries and its target need not exist. Tree() lists a
            // link as "-> target", so a row fails if the link was replaced by a file or if a file
            // appeared at its target.
            ASSERT_EQ(symlink(c.szLink, "link"), 0);
        }
        int nHandle = plat::open(c.szPath, plat::OPEN_CREATE_NEW);
        if (c.bOpens) {
            ASSERT_GE(nHandle, 0);
            // Writing through the handle proves that it is open for output and belongs to the new
            // file, as the tree then shows "new" under that name.
            EXPECT_EQ(plat::write(nHandle, "new", 3), 3);
            EXPECT_EQ(plat::close(nHandle), 0);
        } else {
            EXPECT_EQ(nHandle, -1);
        }
        EXPECT_EQ(Tree(), c.expected);
    }
}

TEST_F(HostFiles, CreateNewReadsNoDirectory)
{
    MakeTree({{"sub/", ""}});
    // The count is taken after the tree was built, so only the open itself is measured.
    int nBefore = OpendirCalls();
    // The directory is spelled exactly, so no listing is needed to find it. The new name needs
    // none either, because an exclusive create already fails on a name that is taken.
    int nHandle = plat::open("sub/NEW.TXT", plat::OPEN_CREATE_NEW);
    EXPECT_EQ(OpendirCalls(), nBefore);
    ASSERT_GE(nHandle, 0);
    EXPECT_EQ(plat::close(nHandle), 0);
}

struct SpecialCase {
    const char* szFault;
    const char* szPath;
    int nMode;
};

TEST_F(HostFiles, WhatIsNotAnOrdinaryFileIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    // An ordinary open of a FIFO waits for the other end. "fifo" has none and would hang, while
    // "readfifo" gets a reader below, so there the open succeeds and the refusal has to come from
    // looking at the kind of file.
    ASSERT_EQ(mkfifo("readfifo", 0644), 0);
    MakeTree({{"sub/", ""}});
    ASSERT_EQ(symlink("fifo", "fifolink"), 0);
    // A reader makes the write-only opens of readfifo succeed at the system level.
    int nReader = ::open("readfifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(nReader, 0);
    const SpecialCase aCases[] = {
        {"FIFO without a writer waited for", "FIFO", plat::OPEN_READ},
        {"link to a FIFO waited for", "FIFOLINK", plat::OPEN_READ},
        {"FIFO appended to", "READFIFO", plat::OPEN_APPEND},
        {"FIFO without a reader waited for on append", "FIFO", plat::OPEN_APPEND},
        {"FIFO created over", "READFIFO", plat::OPEN_CREATE},
        {"FIFO without a reader waited for on create", "FIFO", plat::OPEN_CREATE},
        {"endless device read", "/dev/zero", plat::OPEN_READ},
        {"device appended to", "/dev/null", plat::OPEN_APPEND},
        {"directory read", "SUB", plat::OPEN_READ},
    };
    // The rows can share one set of files, because a correct open refuses them all and changes
    // nothing.
    for (const SpecialCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        // A hang ends the child by its alarm.
        int nStatus = RunInChild([&] { return plat::open(c.szPath, c.nMode) == -1 ? 0 : 1; }, 5);
        // The child exits with 0 only if open returned -1. A child ended by its alarm did not exit
        // normally, so WIFEXITED is asked first; the exit status has no meaning otherwise.
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "wait status " << nStatus;
    }
    ::close(nReader);
}

TEST_F(HostFiles, OpenedHandlesBlockAgain)
{
    WriteFile("f.txt", "x");
    ASSERT_EQ(symlink("f.txt", "link"), 0);
    // Appending never goes through a link, so it opens the file itself.
    const struct {
        int nMode;
        const char* szPath;
    } aCases[] = {{plat::OPEN_READ, "LINK"}, {plat::OPEN_APPEND, "F.TXT"}, {plat::OPEN_CREATE, "LINK"}};
    EXPECT_EQ(plat::open("LINK", plat::OPEN_APPEND), -1) << "an append went through a link";
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.nMode);
        int nHandle = plat::open(c.szPath, c.nMode);
        ASSERT_GE(nHandle, 0);
        int nFlags = fcntl(nHandle, F_GETFL);
        // On failure fcntl gives -1, in which every bit is set. Checked separately, that is
        // reported as a failed call and not only as a leftover O_NONBLOCK.
        EXPECT_GE(nFlags, 0);
        // Special files must be refused without waiting, but a handle that is given out must not
        // keep the non-blocking flag.
        EXPECT_EQ(nFlags & O_NONBLOCK, 0);
        EXPECT_EQ(plat::close(nHandle), 0);
    }
}

struct RemoveCase {
    const char* szFault;
    std::vector<Entry> entries;
    const char* szPath;
    int nResult;
    Tree_t expected;
};

// Removal picks its file by the same rules as opening: an exact name or else a match without
// regard to case, the first in byte order if there are two. "ABC" thus deletes "Abc" and leaves
// "aBC".
TEST_F(HostFiles, RemoveDeletesTheRightFile)
{
    // The directory in the last row is empty on purpose: the C library's remove would delete it,
    // while plat::remove must refuse and leave that to rmdir.
    const RemoveCase aCases[] = {
        {"exact name kept", {{"remove.me", "x"}}, "remove.me", 0, {}},
        {"case match kept", {{"remove.me", "x"}}, "REMOVE.ME", 0, {}},
        {"case match in directory kept", {{"sub/", ""}, {"sub/x.txt", "x"}}, "SUB\\X.TXT", 0,
         {{"sub/", "/"}}},
        {"wrong one of two case matches removed", {{"aBC", "1"}, {"Abc", "2"}}, "ABC", 0,
         {{"aBC", "1"}}},
        {"missing file reported removed", {{"keep", "k"}}, "GONE", -1, {{"keep", "k"}}},
        {"directory removed", {{"sub/", ""}}, "SUB", -1, {{"sub/", "/"}}},
    };
    for (const RemoveCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        TearDown();
        SetUp();
        MakeTree(c.entries);
        EXPECT_EQ(plat::remove(c.szPath), c.nResult);
        // The remaining entries are checked as well as the result, so a call that reports success
        // but deletes the wrong file is caught.
        EXPECT_EQ(Tree(), c.expected);
    }
}

}  // namespace
}  // namespace host_test
