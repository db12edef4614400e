// The files PACK.EXE and PACKZ.EXE as DOS and the package writer see them:
// an MZ header that describes exactly the file, the tag of a reader of
// compressed packages in PACKZ.EXE's alone, the program's image stored as a raw deflate
// stream that expands to the linked image (its calls filtered), a stub small enough to leave
// room for a package's tables and free of the package marker (compressed
// and expanded), and a data segment that holds the largest package head
// the layout allows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "dos_test_support.h"

namespace {

enum {
    MAX_PACK_EXE = 16384,  // leaves a package's tables most of the first 32 KiB
    FILE_RECORD = 19,
    // A compressed package has the size table's record more: the same room.
    MAX_PACKZ_EXE = MAX_PACK_EXE - FILE_RECORD,
    // What either program leaves room for at its limit.
    MIN_COMMANDS = 28,
    MIN_FILES_WITH_ONE_COMMAND = 830,
    COMMAND_RECORD = 576,
    MAX_STUB = 32768,
    MAX_PAYLOAD_START = 32768,
    MARKER_AND_COUNTS = 25,
    TRANSFER_BUFFER = 32768,
    CHECKSUM = 4,  // each file's CRC-32 from the trailer, held while it installs
    BLOCK_HEADER = 2,
    DATA_SEGMENT_PARAS = 0x1000,
    // Blocks other than g_buf and the tables that can be held at the same
    // time: text stream, search string, path strings, needed-file buffers.
    SMALL_BLOCKS = 1024
};

// One of the two programs the DOS build makes.
struct Program {
    const char* szName;
    const char* szExe;
    const char* szImage;
    bool bReadsCompressed;  // carries the tag, the inflater
    long nMaxBytes;
};

const Program kPrograms[] = {
    {"PACK", KORM_PACK_EXE, KORM_PACK_IMAGE, false, MAX_PACK_EXE},
    {"PACKZ", KORM_PACKZ_EXE, KORM_PACKZ_IMAGE, true, MAX_PACKZ_EXE},
};

void PrintTo(const Program& prog, std::ostream* pOut)
{
    *pOut << prog.szName;
}

class PackExeImage : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        m_s = support::ReadFile(Exe()).value_or("");
        ASSERT_GE(m_s.size(), 64u) << Exe();
        m_sImage = support::ReadFile(Image()).value_or("");
        ASSERT_GE(m_sImage.size(), 64u) << Image();
    }
    static const char* Exe() { return GetParam().szExe; }
    static const char* Image() { return GetParam().szImage; }
    std::string m_s;       // the file
    std::string m_sImage;  // the memory image that its stream expands to
};

// The room a package has for its tables with the program as stub: a
// compressed package (what PACKZ.EXE is the stub of) has the size table's
// record more.
TEST_P(PackExeImage, FitsItsRoomWithRoomForTables)
{
    const Program& prog = GetParam();
    ::testing::Test::RecordProperty("exe_bytes", static_cast<int>(m_s.size()));
    long nHead = MAX_PAYLOAD_START - static_cast<long>(m_s.size()) - MARKER_AND_COUNTS
                 - (prog.bReadsCompressed ? FILE_RECORD : 0);
    std::printf("%s.EXE: %zu bytes (limit %ld, margin %ld); its image expanded: %zu bytes; as the stub of %s"
                " package: %ld commands and no file, or one command and %ld files\n",
                prog.szName, m_s.size(), prog.nMaxBytes, prog.nMaxBytes - static_cast<long>(m_s.size()),
                m_sImage.size(), prog.bReadsCompressed ? "a compressed" : "an uncompressed", nHead / COMMAND_RECORD,
                (nHead - COMMAND_RECORD) / FILE_RECORD);
    EXPECT_LE(static_cast<long>(m_s.size()), prog.nMaxBytes);
    EXPECT_LE(m_s.size(), static_cast<size_t>(MAX_STUB));
    EXPECT_GE(nHead / COMMAND_RECORD, MIN_COMMANDS);
    EXPECT_GE((nHead - COMMAND_RECORD) / FILE_RECORD, MIN_FILES_WITH_ONE_COMMAND);
}

// Only PACK.EXE packs: PACKZ.EXE's link leaves pack mode out.
TEST_P(PackExeImage, HoldsPackModeOnlyWhereItPacks)
{
    std::ifstream in(std::string(Image()) + ".map");
    std::string sMap((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(sMap.empty()) << "no map file beside " << Image();
    // Sections the link dropped are listed before the memory map.
    size_t nKept = sMap.find("Linker script and memory map");
    ASSERT_NE(std::string::npos, nKept);
    bool bPacks = sMap.find(".text._Z9PackFilesPKc", nKept) != std::string::npos;
    EXPECT_EQ(!GetParam().bReadsCompressed, bPacks);
}

// The stream holds the image with its code's calls filtered (deflate_image),
// which the entry undoes over the code part: only there may they differ.
TEST_P(PackExeImage, StreamExpandsToTheLinkedImageOnceTheCallFilterIsUndone)
{
    long nPacked = MapSymbol(Exe(), "__packed_data");
    ASSERT_GT(nPacked, 0) << "no map file beside " << Exe();
    long nCode = MapSymbol(Image(), "__code_bytes");
    ASSERT_GT(nCode, 0) << "no map file beside " << Image();
    bool bEnds = false;
    std::string sExpanded = InflateRaw(m_s, static_cast<size_t>(Word(m_s, 8) * 16 + nPacked), &bEnds);
    ASSERT_EQ(m_sImage.size(), sExpanded.size());
    EXPECT_TRUE(UnfilterCalls(sExpanded, static_cast<size_t>(nCode)) == m_sImage);
    EXPECT_TRUE(bEnds) << "the stream must end with the file";
    EXPECT_EQ(static_cast<long>(m_sImage.size()), MapSymbol(Exe(), "__image_bytes"));
    EXPECT_EQ(nCode, MapSymbol(Exe(), "__image_code_bytes")) << "the part the entry undoes";
    EXPECT_NE(m_sImage.substr(0, nCode), sExpanded.substr(0, nCode)) << "no call filtered";
    EXPECT_EQ(m_sImage.substr(nCode), sExpanded.substr(nCode)) << "the data must stay as it is";
}

TEST_P(PackExeImage, NeverHoldsTheJoinedMarker)
{
    EXPECT_EQ(std::string::npos, m_s.find(PackageMarker()));
    EXPECT_EQ(std::string::npos, m_sImage.find(PackageMarker())) << "the expanded program";
    // The pieces are in the image, each closed by its NUL, so the check is not vacuous.
    EXPECT_NE(std::string::npos, m_sImage.find(MarkerHead() + '\0'));
    EXPECT_NE(std::string::npos, m_sImage.find(MarkerTail() + '\0'));
}

TEST_P(PackExeImage, HeaderDescribesTheWholeFile)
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
    // pack knows that this stub reads compressed packages; zeros where it
    // reads none.
    EXPECT_EQ(GetParam().bReadsCompressed ? std::string("KXD8") : std::string(4, '\0'), m_s.substr(0x1C, 4));
}

// DOS loads the entry and the stream, and the minimum allocation adds the
// room of the expanded program: its code and a whole 64 KiB data segment.
// The entry's work area (stack included) lies behind the stream, in memory
// the allocation gives, and its copy at the top of the block stays clear
// of the image expanded at the bottom.
TEST_P(PackExeImage, RegistersAndAllocationHoldTheExpandedProgram)
{
    unsigned nHeader = Word(m_s, 8) * 16;
    unsigned nMinAlloc = Word(m_s, 0x0A), nMaxAlloc = Word(m_s, 0x0C);
    unsigned nSs = Word(m_s, 0x0E), nSp = Word(m_s, 0x10), nIp = Word(m_s, 0x14), nCs = Word(m_s, 0x16);
    size_t nLoadBytes = m_s.size() - nHeader;
    long nCodeBytes = MapSymbol(Image(), "__code_bytes");
    long nWorkTop = MapSymbol(Exe(), "__work_top");
    long nPacked = MapSymbol(Exe(), "__packed_data");
    ASSERT_GT(nCodeBytes, 0) << "no map file beside " << Image();
    ASSERT_GT(nWorkTop, 0) << "no map file beside " << Exe();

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
TEST_P(PackExeImage, StackBelowAHeapThatHoldsTheLargestPackageHead)
{
    long nBssEnd = MapSymbol(Image(), "__bss_end");
    long nStackBottom = MapSymbol(Image(), "__stack_bottom");
    long nStackTop = MapSymbol(Image(), "__stack_top");
    long nHeapStart = MapSymbol(Image(), "__heap_start");
    long nHeapEnd = MapSymbol(Image(), "__heap_end");
    long nStack = MapSymbol(Image(), "__stack_size");
    long nData = MapSymbol(Image(), "__data_file_bytes");
    long nCode = MapSymbol(Image(), "__code_bytes");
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
TEST_P(PackExeImage, NoObjectAtTheStartOfTheDataSegment)
{
    std::ifstream in(std::string(Image()) + ".map");
    ASSERT_TRUE(in.good()) << "no map file beside " << Image();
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
    EXPECT_EQ(2, MapSymbol(Image(), "__first_object"));
}

INSTANTIATE_TEST_SUITE_P(Programs, PackExeImage, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.szName); });

}  // namespace
