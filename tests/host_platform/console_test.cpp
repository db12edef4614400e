// The console: unbuffered, unchanged writes to descriptors 1 and 2, and
// standard input read a byte at a time. Also the drive and the free store.
#include "host_test_support.h"

#include "platform/common/console_sink.h"
#include "platform/platform.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace host_test {
namespace {

TEST(HostConsole, WritesReachTheirStreamUnchanged)
{
    // The explicit length 7 keeps the NUL and the 'z' behind it; built from the literal alone, the
    // string would end after five bytes.
    const std::string strBytes("a\nb\r\n\0z", 7);
    std::string strOut;
    std::string strErr;
    // Results are kept here and checked after the inner scope, because gtest reports failures on
    // standard output, which is being captured until then.
    int nOut, nErr, nBad;
    {
        CaptureFd out(STDOUT_FILENO);
        CaptureFd err(STDERR_FILENO);
        nOut = plat::ConsoleWrite(plat::STREAM_OUT, strBytes.data(), strBytes.size());
        nErr = plat::ConsoleWrite(plat::STREAM_ERR, "E\n", 2);
        nBad = plat::ConsoleWrite(3, "bad", 3);
        // Unbuffered: already on the descriptor before anything is flushed.
        strOut = out.Text();
        strErr = err.Text();
    }
    EXPECT_EQ(nOut, 7);
    EXPECT_EQ(nErr, 2);
    EXPECT_EQ(nBad, -1);
    EXPECT_EQ(strOut, strBytes);
    EXPECT_EQ(strErr, "E\n");
}

TEST(HostConsole, PrintfAndEprintfGoThroughTheConsole)
{
    std::string strOut;
    std::string strErr;
    {
        CaptureFd out(STDOUT_FILENO);
        CaptureFd err(STDERR_FILENO);
        plat::printf("Insert disk: %s and press Enter.\n", "Disk 2");
        // Not a constant, so the compiler's format check lets the null through.
        const char* volatile szNull = nullptr;
        // A null string must print as "(null)", and the arguments behind it must still be read
        // from their right places.
        plat::printf("%s|%d|%u\n", szNull, -5, 7u);
        plat::eprintf("err %ld\n", 70000L);
        strOut = out.Text();
        strErr = err.Text();
    }
    EXPECT_EQ(strOut, "Insert disk: Disk 2 and press Enter.\n(null)|-5|7\n");
    EXPECT_EQ(strErr, "err 70000\n");
}

TEST(HostConsole, GetcharReturnsEveryByteThenTheEnd)
{
    std::vector<int> got;
    {
        // Seven bytes and nine reads, so the end must be reported twice in a row. The byte 0xFF
        // has to come back as 255 and not as a negative number, and neither 0x1A nor NUL may end
        // the input.
        StdinFrom in(std::string("ab\n\xff\x1a\r\0", 7));
        for (int i = 0; i < 9; ++i)
            got.push_back(plat::getchar());
    }
    EXPECT_EQ(got, (std::vector<int>{'a', 'b', '\n', 255, 0x1A, '\r', 0, plat::END_OF_INPUT,
                                     plat::END_OF_INPUT}));
}

TEST(HostConsole, GetcharTakesNothingBeyondWhatItReturns)
{
    int ch1, ch2;
    std::string strRest(100, '\0');
    ssize_t nRest;
    {
        StdinFrom in("y\nrest of input\n");
        ch1 = plat::getchar();
        ch2 = plat::getchar();
        // Reading the descriptor directly shows what getchar left there. Had it fetched a block
        // ahead, "rest of input" would be gone from the descriptor and a command started later
        // could not read it.
        nRest = ::read(STDIN_FILENO, &strRest[0], strRest.size());
    }
    EXPECT_EQ(ch1, 'y');
    EXPECT_EQ(ch2, '\n');
    ASSERT_GE(nRest, 0);
    strRest.resize(static_cast<size_t>(nRest));
    EXPECT_EQ(strRest, "rest of input\n");
}

TEST(HostConsole, GetcharOnAClosedStdinGivesTheEnd)
{
    // The copy keeps the real standard input alive while descriptor 0 is closed. It is put back
    // before the result is checked, so later tests find their input again even if this one fails.
    int nSaved = dup(STDIN_FILENO);
    ASSERT_GE(nSaved, 0);
    ::close(STDIN_FILENO);
    int ch = plat::getchar();
    dup2(nSaved, STDIN_FILENO);
    ::close(nSaved);
    EXPECT_EQ(ch, plat::END_OF_INPUT);
}

TEST(HostDrive, CurrentDriveIsC)
{
    // Drives count from 0 for A, so C is 2.
    EXPECT_EQ(plat::getdisk(), 2);
}

TEST(HostDrive, DriveStaysCAndNoDirectoryIsKept)
{
    for (int nDrive : {0, 2, 3}) {
        plat::setdisk(nDrive);
        EXPECT_EQ(plat::getdisk(), 2) << "after setdisk(" << nDrive << ")";
    }
    // Commands cannot move the program's own directory: none to take or set back.
    char szDir[plat::CURDIR_SIZE] = "stale";
    // The buffer starts as "stale" to show that a refused call still leaves an empty string and
    // not old contents.
    EXPECT_EQ(plat::getcurdir(2, szDir), -1);
    EXPECT_STREQ(szDir, "");
    char szBefore[4096];
    ASSERT_NE(getcwd(szBefore, sizeof szBefore), nullptr);
    // The root directory exists and could be entered, so -1 shows that the call itself refuses.
    // Comparing getcwd before and after proves that the process did not move.
    EXPECT_EQ(plat::chdir("/"), -1);
    char szAfter[4096];
    ASSERT_NE(getcwd(szAfter, sizeof szAfter), nullptr);
    EXPECT_STREQ(szAfter, szBefore) << "chdir moved the program";
}

TEST(HostMemory, BlocksAreUsableAndDistinct)
{
    char* p1 = static_cast<char*>(plat::malloc(32768));
    char* p2 = static_cast<char*>(plat::malloc(16));
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_NE(p1, p2);
    plat::memset(p1, 'x', 32768);
    plat::memset(p2, 'y', 16);
    // The last byte of the first block is read after the second block was filled, so an overlap
    // there would show up as 'y'.
    EXPECT_EQ(p1[32767], 'x');
    EXPECT_EQ(p2[0], 'y');
    plat::free(p1);
    plat::free(p2);
    plat::free(nullptr);
}

// An empty table is a block of its own, as on DOS and in the fake.
TEST(HostMemory, ZeroBytesGiveDistinctBlocks)
{
    void* p1 = plat::malloc(0);
    void* p2 = plat::malloc(0);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    // Both blocks are still held at this point; after a free the allocator could rightly give out
    // the same address again.
    EXPECT_NE(p1, p2);
    plat::free(p1);
    plat::free(p2);
}

}  // namespace
}  // namespace host_test
