// The file PACK.EXE as DOS and the package writer see it: an MZ header that
// describes exactly the file, a stub small enough for the transfer buffer
// and free of the package marker, and a data segment that holds the
// largest package head the layout allows.
#include <gtest/gtest.h>

#include "dos_test_support.h"

namespace {

enum {
    MAX_STUB = 32768,
    MAX_PAYLOAD_START = 32768,
    MARKER_AND_COUNTS = 25,
    TRANSFER_BUFFER = 32768,
    BLOCK_HEADER = 2,
    // Blocks other than g_buf and the tables that can be held at the same
    // time: text stream, search string, path strings, needed-file buffers.
    SMALL_BLOCKS = 1024
};

class PackExeImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_s = support::ReadFile(KORM_PACK_EXE).value_or("");
        ASSERT_GE(m_s.size(), 64u) << KORM_PACK_EXE;
    }
    std::string m_s;
};

TEST_F(PackExeImage, FitsTheTransferBufferWithRoomForTables)
{
    ::testing::Test::RecordProperty("pack_exe_bytes", static_cast<int>(m_s.size()));
    std::printf("PACK.EXE: %zu bytes\n", m_s.size());
    EXPECT_LE(m_s.size(), static_cast<size_t>(MAX_STUB));
}

TEST_F(PackExeImage, NeverHoldsTheJoinedMarker)
{
    EXPECT_EQ(std::string::npos, m_s.find(PackageMarker()));
    // The pieces are there, each closed by its NUL, so the check is not vacuous.
    EXPECT_NE(std::string::npos, m_s.find(MarkerHead() + '\0'));
    EXPECT_NE(std::string::npos, m_s.find(MarkerTail() + '\0'));
}

TEST_F(PackExeImage, HeaderDescribesTheWholeFile)
{
    EXPECT_EQ("MZ", m_s.substr(0, 2));
    unsigned nLastPage = Word(m_s, 2), nPages = Word(m_s, 4);
    ASSERT_GT(nPages, 0u);
    EXPECT_LT(nLastPage, 512u);
    size_t nImage = (nPages - 1) * 512 + (nLastPage == 0 ? 512 : nLastPage);
    EXPECT_EQ(m_s.size(), nImage) << "DOS would load a different number of bytes than the file holds";
    EXPECT_EQ(0u, Word(m_s, 6)) << "relocations";
    unsigned nHeaderParas = Word(m_s, 8);
    EXPECT_EQ(2u, nHeaderParas);
    EXPECT_EQ(0x1Cu, Word(m_s, 0x18)) << "relocation table offset";
}

TEST_F(PackExeImage, RegistersAndAllocationGiveA64KDataSegment)
{
    unsigned nHeader = Word(m_s, 8) * 16;
    unsigned nMinAlloc = Word(m_s, 0x0A), nMaxAlloc = Word(m_s, 0x0C);
    unsigned nSs = Word(m_s, 0x0E), nSp = Word(m_s, 0x10), nIp = Word(m_s, 0x14), nCs = Word(m_s, 0x16);
    size_t nLoadBytes = m_s.size() - nHeader;
    long nCodeBytes = MapSymbol(KORM_PACK_EXE, "__code_bytes");
    ASSERT_GT(nCodeBytes, 0) << "no map file beside PACK.EXE";

    EXPECT_EQ(0u, nCs);
    EXPECT_LT(nIp, static_cast<unsigned>(nCodeBytes));
    EXPECT_EQ(static_cast<unsigned>(nCodeBytes / 16), nSs) << "SS must be the paragraph behind the code";
    EXPECT_EQ(MapSymbol(KORM_PACK_EXE, "__stack_top"), static_cast<long>(nSp));
    EXPECT_EQ(0u, nSp % 2);
    size_t nLoadParas = (nLoadBytes + 15) / 16;
    EXPECT_EQ(nSs + 0x1000u, nLoadParas + nMinAlloc) << "code plus minimum allocation must cover 64 KiB of data";
    EXPECT_GE(nMaxAlloc, nMinAlloc);
}

// The stack sits between .bss and the free store, so that cutting the
// memory block inside the free store while a command runs leaves it whole.
// At the payload limit the free store must hold g_buf and both tables at
// once, whose size shrinks as the stub grows.
TEST_F(PackExeImage, StackBelowAHeapThatHoldsTheLargestPackageHead)
{
    long nBssEnd = MapSymbol(KORM_PACK_EXE, "__bss_end");
    long nStackBottom = MapSymbol(KORM_PACK_EXE, "__stack_bottom");
    long nStackTop = MapSymbol(KORM_PACK_EXE, "__stack_top");
    long nHeapStart = MapSymbol(KORM_PACK_EXE, "__heap_start");
    long nHeapEnd = MapSymbol(KORM_PACK_EXE, "__heap_end");
    long nStack = MapSymbol(KORM_PACK_EXE, "__stack_size");
    long nData = MapSymbol(KORM_PACK_EXE, "__data_file_bytes");
    long nCode = MapSymbol(KORM_PACK_EXE, "__code_bytes");
    ASSERT_GT(nBssEnd, 0);
    EXPECT_GE(nStackBottom, nBssEnd);
    EXPECT_EQ(nStack, nStackTop - nStackBottom);
    EXPECT_GE(nHeapStart, nStackTop) << "the heap overlaps the stack";
    EXPECT_EQ(0x10000, nHeapEnd) << "the heap ends with the data segment";
    long nStub = static_cast<long>(m_s.size());
    long nTables = MAX_PAYLOAD_START - MARKER_AND_COUNTS - nStub;
    long nHeap = nHeapEnd - nHeapStart;
    long nNeeded = TRANSFER_BUFFER + BLOCK_HEADER + nTables + BLOCK_HEADER + SMALL_BLOCKS;
    std::printf("code %ld, data %ld, bss %ld, stack %ld, heap %ld; largest tables %ld, "
                "heap needed %ld, spare %ld\n",
                nCode, nData, nBssEnd - nData, nStack, nHeap, nTables, nNeeded, nHeap - nNeeded);
    EXPECT_GE(nHeap, nNeeded);
}

}  // namespace
