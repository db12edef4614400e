// The parts of the DOS runtime that are plain logic, run on the host: the
// split of the command tail into argv and the free store's arena.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/command_tail.h"
#include "platform/dos/heap_arena.h"

namespace {

struct TailCase {
    const char* szName;
    std::string sTail;
    std::vector<std::string> asWords;
};

TEST(CommandTail, SplitsAtBlanksAndTabsUpToTheCarriageReturn)
{
    const TailCase aCases[] = {
        {"empty_tail", "", {}},
        {"only_cr", "\r", {}},
        {"leading_blank_as_dos_gives_it", " -PSETUP.INI\r", {"-PSETUP.INI"}},
        {"tab_separates", "\t-UC:\\\t-PX\r", {"-UC:\\", "-PX"}},
        {"runs_of_blanks", "a   b \t c\r", {"a", "b", "c"}},
        {"text_after_cr_ignored", "a\rb c", {"a"}},
        {"trailing_blanks", "a  \r", {"a"}},
        {"no_cr_ends_at_nul", "x y", {"x", "y"}},
    };
    for (const TailCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        std::vector<char> ach(c.sTail.begin(), c.sTail.end());
        ach.push_back('\0');
        char* apWords[8];
        int n = SplitCommandTail(ach.data(), apWords, 8);
        std::vector<std::string> asGot(apWords, apWords + n);
        EXPECT_EQ(c.asWords, asGot);
    }
}

TEST(CommandTail, StopsAtTheWordLimit)
{
    char szTail[] = "a b c d";
    char* apWords[2];
    ASSERT_EQ(2, SplitCommandTail(szTail, apWords, 2));
    EXPECT_STREQ("a", apWords[0]);
    EXPECT_STREQ("b", apWords[1]);
}

TEST(CommandTail, LongestTailGivesAtMost64Words)
{
    std::string s;
    for (int i = 0; i < 64; ++i)
        s += "x ";
    s.pop_back();  // 127 characters
    std::vector<char> ach(s.begin(), s.end());
    ach.push_back('\0');
    char* apWords[65];
    EXPECT_EQ(64, SplitCommandTail(ach.data(), apWords, 65));
}

// The size of the transfer buffer, the top block of the program.
constexpr size_t TOP_BLOCK = 0x8000;

class HeapArena : public ::testing::Test {
protected:
    void SetUp() override { HeapInit(m_ab, m_ab + sizeof m_ab); }
    alignas(2) uint8_t m_ab[60000];
};

TEST_F(HeapArena, LargeBlocksDoNotOverlap)
{
    // g_buf and two tables, sized as behind a stub of about 15 KB.
    void* pBuf = HeapAllocTop(32768);
    void* pFiles = HeapAlloc(19 * 300);
    void* pCommands = HeapAlloc(576 * 20);
    ASSERT_NE(nullptr, pBuf);
    ASSERT_NE(nullptr, pFiles);
    ASSERT_NE(nullptr, pCommands);
    std::memset(pBuf, 1, 32768);
    std::memset(pFiles, 2, 19 * 300);
    std::memset(pCommands, 3, 576 * 20);
    EXPECT_EQ(1, static_cast<uint8_t*>(pBuf)[32767]) << "blocks overlap";
    EXPECT_EQ(2, static_cast<uint8_t*>(pFiles)[19 * 300 - 1]) << "blocks overlap";
}

TEST_F(HeapArena, ReturnsNullWhenExhaustedAndRecoversAfterFree)
{
    void* p1 = HeapAlloc(40000);
    ASSERT_NE(nullptr, p1);
    EXPECT_EQ(nullptr, HeapAlloc(30000));
    EXPECT_EQ(nullptr, HeapAlloc(0x10000)) << "a request above 64 KiB";
    EXPECT_EQ(nullptr, HeapAlloc(static_cast<size_t>(-1)));
    HeapFree(p1);
    EXPECT_NE(nullptr, HeapAlloc(59000));
}

TEST_F(HeapArena, CoalescesNeighboursInAnyOrderOfRelease)
{
    const int aaOrders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
    for (const auto& aOrder : aaOrders) {
        SCOPED_TRACE(::testing::Message() << aOrder[0] << aOrder[1] << aOrder[2]);
        HeapInit(m_ab, m_ab + sizeof m_ab);
        void* ap[3] = {HeapAlloc(19000), HeapAlloc(19000), HeapAlloc(19000)};
        for (void* p : ap)
            ASSERT_NE(nullptr, p);
        for (int i : aOrder)
            HeapFree(ap[i]);
        EXPECT_NE(nullptr, HeapAlloc(59000)) << "free space stayed split";
    }
}

TEST_F(HeapArena, FirstFitReusesTheFirstHoleThatIsLargeEnough)
{
    void* pA = HeapAlloc(100);
    void* pB = HeapAlloc(1000);
    void* pC = HeapAlloc(100);
    ASSERT_NE(nullptr, pC);
    HeapFree(pB);
    void* pSmall = HeapAlloc(10);
    EXPECT_EQ(pB, pSmall) << "the hole left by the second block comes first";
    void* pFits = HeapAlloc(900);
    EXPECT_GT(pFits, pSmall);
    EXPECT_LT(pFits, pC) << "the rest of the hole still takes 900 bytes";
    HeapFree(pA);
}

TEST_F(HeapArena, ZeroBytesAndOddSizesGiveDistinctAlignedBlocks)
{
    void* p0 = HeapAlloc(0);
    void* p1 = HeapAlloc(1);
    void* p3 = HeapAlloc(3);
    ASSERT_NE(nullptr, p0);
    ASSERT_NE(nullptr, p1);
    ASSERT_NE(nullptr, p3);
    EXPECT_NE(p0, p1);
    EXPECT_NE(p1, p3);
    for (void* p : {p0, p1, p3})
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 2);
    std::memset(p1, 0xFF, 1);
    std::memset(p3, 0xEE, 3);
    EXPECT_EQ(0xFF, *static_cast<uint8_t*>(p1)) << "an odd block overlaps the next";
    HeapFree(nullptr);
}

// The transfer buffer is taken from the top of the arena and the other
// blocks from the bottom, so that everything above HeapLowTop can be lent
// to a command while it runs.
TEST_F(HeapArena, TopBlockSitsAboveEveryOtherBlock)
{
    uint8_t* pEnd = m_ab + sizeof m_ab;
    void* pSmall1 = HeapAlloc(500);
    uint8_t* pBuf = static_cast<uint8_t*>(HeapAllocTop(TOP_BLOCK));
    void* pSmall2 = HeapAlloc(19 * 3);
    ASSERT_NE(nullptr, pSmall1);
    ASSERT_NE(nullptr, pBuf);
    ASSERT_NE(nullptr, pSmall2);
    EXPECT_EQ(pEnd, pBuf + TOP_BLOCK) << "the top block ends with the arena";
    EXPECT_LT(pSmall2, static_cast<void*>(pBuf)) << "a later small block stays below it";
    EXPECT_EQ(static_cast<uint8_t*>(pSmall2) + 19 * 3 + 1, HeapLowTop()) << "the end of the highest small block";
    EXPECT_EQ(pEnd, HeapEnd());
    EXPECT_EQ(nullptr, HeapAllocTop(TOP_BLOCK)) << "only one top block at a time";
    HeapFree(pSmall2);
    EXPECT_EQ(static_cast<uint8_t*>(pSmall1) + 500, HeapLowTop()) << "freeing the higher small block lowers the top";
    HeapFree(pBuf);
    EXPECT_NE(nullptr, HeapAllocTop(TOP_BLOCK)) << "a freed top block can be taken again";
}

// A high block (the CRC table) goes right below the top block, above every
// small block, and leaves nothing behind once freed: the small blocks taken
// after it stay at the bottom, and what is lent to a command is as before.
TEST_F(HeapArena, HighBlockSitsBelowTheTopBlockAndLeavesNoHole)
{
    uint8_t* pSmall = static_cast<uint8_t*>(HeapAlloc(100));
    uint8_t* pBuf = static_cast<uint8_t*>(HeapAllocTop(TOP_BLOCK));
    uint8_t* pHigh = static_cast<uint8_t*>(HeapAllocHigh(1024));
    ASSERT_NE(nullptr, pSmall);
    ASSERT_NE(nullptr, pBuf);
    ASSERT_NE(nullptr, pHigh);
    EXPECT_EQ(pBuf - 2, pHigh + 1024) << "right below the top block";
    EXPECT_EQ(pHigh + 1024, HeapLowTop()) << "held like any block but the top block while in use";
    uint8_t* pLater = static_cast<uint8_t*>(HeapAlloc(200));
    EXPECT_EQ(pSmall + 100 + 2, pLater) << "a later small block comes from the bottom";
    HeapFree(pHigh);
    EXPECT_EQ(pLater + 200, HeapLowTop()) << "nothing of it is held once freed";
    EXPECT_EQ(pHigh, HeapAllocHigh(1024)) << "taken again at the same place";
    HeapFree(pHigh);
    size_t nGap = static_cast<size_t>(pBuf - 2 - (pLater + 200));
    EXPECT_EQ(pLater + 200 + 2, HeapAlloc(nGap - 2)) << "its room merged with the free space below";
    EXPECT_EQ(nullptr, HeapAllocHigh(2)) << "no free block left";
}

// Which call takes a block decides where it goes, never its size: a top
// block of any size ends with the arena, and a block from HeapAlloc of the
// same size sits right above the last small block.
TEST_F(HeapArena, PlaceFollowsTheCallNotTheSize)
{
    struct Case {
        const char* szName;
        size_t nSize;
    };
    const Case aCases[] = {
        {"two_bytes", 2},
        {"smaller_than_the_transfer_buffer", 1000},
        {"the_transfer_buffer", TOP_BLOCK},
        {"larger_than_the_transfer_buffer", 40000},
    };
    uint8_t* pEnd = m_ab + sizeof m_ab;
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        HeapInit(m_ab, pEnd);
        uint8_t* pSmall = static_cast<uint8_t*>(HeapAlloc(100));
        uint8_t* pTop = static_cast<uint8_t*>(HeapAllocTop(k.nSize));
        ASSERT_NE(nullptr, pSmall);
        ASSERT_NE(nullptr, pTop);
        EXPECT_EQ(pEnd, pTop + k.nSize) << "the top block ends with the arena";
        EXPECT_EQ(pSmall + 100, HeapLowTop()) << "the top block counts as lent memory";
        EXPECT_EQ(nullptr, HeapAllocTop(2)) << "a second top block while the first is in use";
        HeapFree(pTop);
        uint8_t* pLow = static_cast<uint8_t*>(HeapAlloc(k.nSize));
        EXPECT_EQ(pSmall + 100 + 2, pLow) << "a block from HeapAlloc is taken from the bottom";
        EXPECT_EQ(pLow + k.nSize, HeapLowTop()) << "a block from HeapAlloc is never lent";
    }
}

// After the memory above the small blocks was lent to a command, which may
// have overwritten all of it (here: 55h bytes, headers included), the
// arena is rebuilt without reading it. It ends where the memory came back
// up to (made even); the top block stays when it lies below that end.
struct TakeBackCase {
    const char* szName;
    bool bTop;        // the top block is in use while the memory is lent
    long nKeptAbove;  // how far above the small block the memory came back; -1: all of it
    long nEndAbove;   // the arena's end afterwards, above the same point; -1: its old end, -2: the top block's header
};

TEST_F(HeapArena, TakingBackLentMemoryRebuildsItWithoutReadingIt)
{
    const TakeBackCase aCases[] = {
        {"all_came_back", true, -1, -1},
        {"all_came_back_without_the_top_block", false, -1, -1},
        {"kept_some_way_up", true, 1024, 1024},
        {"odd_end_made_even", true, 1023, 1022},
        {"kept_into_the_top_block", true, 30000, -2},
        {"too_little_for_a_free_block", true, 2, 0},
        {"nothing_kept", false, 0, 0},
    };
    uint8_t* pEnd = m_ab + sizeof m_ab;
    for (const TakeBackCase& k : aCases) {
        SCOPED_TRACE(k.szName);
        HeapInit(m_ab, pEnd);
        void* pSmall = HeapAlloc(100);
        uint8_t* pBuf = static_cast<uint8_t*>(HeapAllocTop(TOP_BLOCK));
        ASSERT_NE(nullptr, pSmall);
        ASSERT_NE(nullptr, pBuf);
        if (!k.bTop)
            HeapFree(pBuf);
        uint8_t* pLow = HeapLowTop();
        ASSERT_EQ(m_ab + 102, pLow);
        std::memset(pLow, 0x55, static_cast<size_t>(pEnd - pLow));
        HeapTakeBack(pLow, k.nKeptAbove < 0 ? pEnd : pLow + k.nKeptAbove);
        uint8_t* pNewEnd = k.nEndAbove == -1 ? pEnd : k.nEndAbove == -2 ? pBuf - 2 : pLow + k.nEndAbove;
        EXPECT_EQ(pNewEnd, HeapEnd());
        bool bTopStays = k.bTop && k.nKeptAbove < 0;
        if (bTopStays) {
            EXPECT_EQ(nullptr, HeapAllocTop(TOP_BLOCK)) << "the top block is still in use";
            HeapFree(pBuf);
        } else if (k.bTop) {
            HeapFree(pBuf);
            EXPECT_EQ(0x55, pBuf[-2]) << "freeing the lost block wrote to memory given up";
        }
        if (k.nKeptAbove < 0) {
            uint8_t* p = static_cast<uint8_t*>(HeapAllocTop(TOP_BLOCK));
            EXPECT_EQ(pBuf, p) << "the top of the arena holds the top block again";
        } else {
            EXPECT_EQ(nullptr, HeapAllocTop(TOP_BLOCK)) << "the top block is gone";
        }
        // The free space below the end can be had in one block, and no more.
        size_t nGap = static_cast<size_t>((k.nKeptAbove < 0 ? pBuf - 2 : HeapEnd()) - pLow);
        EXPECT_EQ(nullptr, HeapAlloc(nGap + 1));
        if (nGap >= 4) {
            uint8_t* p = static_cast<uint8_t*>(HeapAlloc(nGap - 2));
            ASSERT_NE(nullptr, p) << "the free space below the end can be had";
            EXPECT_EQ(pLow + 2, p);
        }
        EXPECT_EQ(static_cast<uint8_t*>(pSmall) + 100, pLow) << "the small block stays where it was";
    }
}

TEST(HeapArenaTiny, RegionTooSmallForABlockGivesNull)
{
    alignas(2) uint8_t ab[3];
    HeapInit(ab, ab + sizeof ab);
    EXPECT_EQ(nullptr, HeapAlloc(0));
}

}  // namespace
