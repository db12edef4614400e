// The file PACK.EXE as DOS and the package writer see it: an MZ header that
// describes exactly the file, the program's image stored as a raw deflate
// stream that expands to the linked image, a stub small enough to leave
// room for a package's tables and free of the package marker (compressed
// and expanded), and a data segment that holds the largest package head
// the layout allows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "dos_test_support.h"

namespace {

enum {
    MAX_PACK_EXE = 16384,  // leaves a package's tables most of the first 32 KiB
    MAX_STUB = 32768,
    MAX_PAYLOAD_START = 32768,
    MARKER_AND_COUNTS = 25,
    TRANSFER_BUFFER = 32768,
    FILE_RECORD = 19,
    CHECKSUM = 4,  // each file's CRC-32 from the trailer, held while it installs
    BLOCK_HEADER = 2,
    DATA_SEGMENT_PARAS = 0x1000,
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
        m_sImage = support::ReadFile(KORM_PACK_IMAGE).value_or("");
        ASSERT_GE(m_sImage.size(), 64u) << KORM_PACK_IMAGE;
    }
    std::string m_s;       // the file
    std::string m_sImage;  // the memory image that its stream expands to
};

// The raw deflate stream from byte n of s, expanded; bEnds tells whether it
// ended exactly at the end of s.
std::string Inflate(const std::string& s, size_t n, bool* pbEnds)
{
    z_stream z{};
    *pbEnds = false;
    if (n >= s.size() || inflateInit2(&z, -15) != Z_OK)
        return "";
    std::string sOut(0x10000, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data() + n));
    z.avail_in = static_cast<uInt>(s.size() - n);
    z.next_out = reinterpret_cast<Bytef*>(&sOut[0]);
    z.avail_out = static_cast<uInt>(sOut.size());
    int rc = inflate(&z, Z_FINISH);
    sOut.resize(z.total_out);
    *pbEnds = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return rc == Z_STREAM_END ? sOut : "";
}

TEST_F(PackExeImage, FitsItsRoomWithRoomForTables)
{
    ::testing::Test::RecordProperty("pack_exe_bytes", static_cast<int>(m_s.size()));
    std::printf("PACK.EXE: %zu bytes (limit %d, margin %zu); its image expanded: %zu bytes\n", m_s.size(),
                MAX_PACK_EXE, MAX_PACK_EXE - m_s.size(), m_sImage.size());
    EXPECT_LE(m_s.size(), static_cast<size_t>(MAX_PACK_EXE));
    EXPECT_LE(m_s.size(), static_cast<size_t>(MAX_STUB));
}

TEST_F(PackExeImage, StreamExpandsToTheLinkedImage)
{
    long nPacked = MapSymbol(KORM_PACK_EXE, "__packed_data");
    ASSERT_GT(nPacked, 0) << "no map file beside PACK.EXE";
    bool bEnds = false;
    std::string sExpanded = Inflate(m_s, static_cast<size_t>(Word(m_s, 8) * 16 + nPacked), &bEnds);
    EXPECT_TRUE(sExpanded == m_sImage) << "expanded " << sExpanded.size() << " bytes, image " << m_sImage.size();
    EXPECT_TRUE(bEnds) << "the stream must end with the file";
    EXPECT_EQ(static_cast<long>(m_sImage.size()), MapSymbol(KORM_PACK_EXE, "__image_bytes"));
}

TEST_F(PackExeImage, NeverHoldsTheJoinedMarker)
{
    EXPECT_EQ(std::string::npos, m_s.find(PackageMarker()));
    EXPECT_EQ(std::string::npos, m_sImage.find(PackageMarker())) << "the expanded program";
    // The pieces are in the image, each closed by its NUL, so the check is not vacuous.
    EXPECT_NE(std::string::npos, m_sImage.find(MarkerHead() + '\0'));
    EXPECT_NE(std::string::npos, m_sImage.find(MarkerTail() + '\0'));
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
    // The relocation table is empty, so its place holds the tag by which
    // pack knows that this stub reads compressed packages.
    EXPECT_EQ("KXD8", m_s.substr(0x1C, 4));
}

// DOS loads the entry and the stream, and the minimum allocation adds the
// room of the expanded program: its code and a whole 64 KiB data segment.
// The entry's work area (stack included) lies behind the stream, in memory
// the allocation gives, and its copy at the top of the block stays clear
// of the image expanded at the bottom.
TEST_F(PackExeImage, RegistersAndAllocationHoldTheExpandedProgram)
{
    unsigned nHeader = Word(m_s, 8) * 16;
    unsigned nMinAlloc = Word(m_s, 0x0A), nMaxAlloc = Word(m_s, 0x0C);
    unsigned nSs = Word(m_s, 0x0E), nSp = Word(m_s, 0x10), nIp = Word(m_s, 0x14), nCs = Word(m_s, 0x16);
    size_t nLoadBytes = m_s.size() - nHeader;
    long nCodeBytes = MapSymbol(KORM_PACK_IMAGE, "__code_bytes");
    long nWorkTop = MapSymbol(KORM_PACK_EXE, "__work_top");
    long nPacked = MapSymbol(KORM_PACK_EXE, "__packed_data");
    ASSERT_GT(nCodeBytes, 0) << "no map file beside PACK.IMG";
    ASSERT_GT(nWorkTop, 0) << "no map file beside PACK.EXE";

    EXPECT_EQ(0u, nCs);
    EXPECT_EQ(0u, nSs);
    EXPECT_LT(nIp, static_cast<unsigned>(nPacked)) << "the entry lies in front of the stream";
    EXPECT_EQ(static_cast<unsigned>(nWorkTop), nSp);
    EXPECT_EQ(0u, nSp % 2);
    EXPECT_GT(static_cast<size_t>(nWorkTop), nLoadBytes) << "the work area follows the stream";
    size_t nLoadParas = (nLoadBytes + 15) / 16;
    size_t nTotalParas = static_cast<size_t>(nCodeBytes / 16) + DATA_SEGMENT_PARAS;
    EXPECT_EQ(nTotalParas, nLoadParas + nMinAlloc) << "load plus minimum allocation must hold code and 64 KiB of data";
    size_t nWorkParas = static_cast<size_t>(nWorkTop) / 16;
    EXPECT_LE(m_sImage.size() + nWorkParas * 16, nTotalParas * 16) << "the image would reach the copy";
    EXPECT_LE(2 * nWorkParas, nTotalParas) << "the copy would overlap the loaded entry";
    EXPECT_GE(nMaxAlloc, nMinAlloc);
    std::printf("loaded %zu bytes, memory asked for %zu bytes, entry's work area %zu bytes\n", nLoadBytes,
                nTotalParas * 16, nWorkParas * 16);
}

// The stack sits between .bss and the free store, so that cutting the
// memory block inside the free store while a command runs leaves it whole.
// At the payload limit the free store must hold g_buf and both tables at
// once, whose size shrinks as the stub grows. The files' checksums (most
// when the tables hold file records only) are held with them while a
// package installs; the line shows what is left once they are counted too.
TEST_F(PackExeImage, StackBelowAHeapThatHoldsTheLargestPackageHead)
{
    long nBssEnd = MapSymbol(KORM_PACK_IMAGE, "__bss_end");
    long nStackBottom = MapSymbol(KORM_PACK_IMAGE, "__stack_bottom");
    long nStackTop = MapSymbol(KORM_PACK_IMAGE, "__stack_top");
    long nHeapStart = MapSymbol(KORM_PACK_IMAGE, "__heap_start");
    long nHeapEnd = MapSymbol(KORM_PACK_IMAGE, "__heap_end");
    long nStack = MapSymbol(KORM_PACK_IMAGE, "__stack_size");
    long nData = MapSymbol(KORM_PACK_IMAGE, "__data_file_bytes");
    long nCode = MapSymbol(KORM_PACK_IMAGE, "__code_bytes");
    ASSERT_GT(nBssEnd, 0);
    EXPECT_GE(nStackBottom, nBssEnd);
    EXPECT_EQ(nStack, nStackTop - nStackBottom);
    EXPECT_GE(nHeapStart, nStackTop) << "the heap overlaps the stack";
    EXPECT_EQ(0x10000, nHeapEnd) << "the heap ends with the data segment";
    long nStub = static_cast<long>(m_s.size());
    long nTables = MAX_PAYLOAD_START - MARKER_AND_COUNTS - nStub;
    long nHeap = nHeapEnd - nHeapStart;
    long nNeeded = TRANSFER_BUFFER + BLOCK_HEADER + nTables + BLOCK_HEADER + SMALL_BLOCKS;
    long nChecksums = BLOCK_HEADER + CHECKSUM * (nTables / FILE_RECORD) + 1;
    std::printf("code %ld, data %ld, bss %ld, stack %ld, heap %ld; largest tables %ld, "
                "heap needed %ld, spare %ld; with the checksums of file records only (%ld) %ld\n",
                nCode, nData, nBssEnd - nData, nStack, nHeap, nTables, nNeeded, nHeap - nNeeded, nChecksums,
                nHeap - nNeeded - nChecksums);
    EXPECT_GE(nHeap, nNeeded);
}

// A pointer to an object at offset 0 of the data segment would read as null
// (a string printed as "(null)", a table taken for none): the map must list
// no object file's section in the image's data segment at address 0.
TEST_F(PackExeImage, NoObjectAtTheStartOfTheDataSegment)
{
    std::ifstream in(std::string(KORM_PACK_IMAGE) + ".map");
    ASSERT_TRUE(in.good()) << "no map file beside PACK.IMG";
    std::string sLine;
    bool bInData = false;
    bool bSawData = false;
    while (std::getline(in, sLine)) {
        if (sLine.compare(0, 5, ".data") == 0) {
            bInData = bSawData = true;
            continue;
        }
        if (bInData && !sLine.empty() && sLine[0] == '.')
            break;  // the next output section
        std::istringstream ss(sLine);
        // An input section reads "0x<address> 0x<size> <object file>"; the
        // layout's own filler reads "... SHORT 0x0".
        std::string sAddress, sSize, sOwner;
        if (bInData && ss >> sAddress >> sSize >> sOwner && sAddress.compare(0, 2, "0x") == 0
            && sSize.compare(0, 2, "0x") == 0 && sOwner.size() > 2
            && sOwner.compare(sOwner.size() - 2, 2, ".o") == 0) {
            long nAddress = std::stol(sAddress.substr(2), nullptr, 16);
            long nSize = std::stol(sSize.substr(2), nullptr, 16);
            EXPECT_FALSE(nAddress == 0 && nSize > 0) << sLine;
        }
    }
    EXPECT_TRUE(bSawData);
    EXPECT_EQ(2, MapSymbol(KORM_PACK_IMAGE, "__first_object"));
}

}  // namespace
