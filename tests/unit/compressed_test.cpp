// Compressed packages on the scripted backend: pack mode under every fault
// it can meet, a build that cannot compress, and installs whose inflation
// fails for memory or a damaged stream, each leaving nothing behind.
#include <algorithm>
#include <string>
#include <vector>

#include "MAINUNIT/exit_status.h"
#include "MAINUNIT/pack_mode.h"
#include "package/size_table.h"
#include "test_support.h"
#include "unpack/extract.h"
#include "unpack/free_space.h"
#include "unpack/inspect.h"
#include "unpack/unpack_result.h"

namespace {

using unit::FakeTest;
using unit::kNewPackage;
using unit::kPackage;
using unit::kStub;
using unit::Pattern;

const char kScript[] = "SETUP.INI";
const char kOldPackage[] = "an older package";
const char kTarget[] = "C:\\SETUP\\";

std::string Text(size_t n)
{
    std::string s;
    while (s.size() < n)
        s += "A line of text, as a read-me holds it: " + std::to_string(s.size() % 1000) + "\r\n";
    return s.substr(0, n);
}

std::string TaggedStub()
{
    return "MZ" + std::string(26, '\x02') + "KXD8" + unit::StubBytes(100);
}

class CompressedTest : public FakeTest {
protected:
    void SetUp() override
    {
        FakeTest::SetUp();
        Prepare();
    }

    static void Prepare()
    {
        fake::PutFile(kStub, TaggedStub());
        fake::PutFile(kScript, "[Package]\nCompress=yes\n[files]\nf=A.TXT\nf=B.BIN\nf=C.TXT\n[Command1]\nCmdLine=RUN\n");
        fake::PutFile("A.TXT", Text(70000));
        fake::PutFile("B.BIN", Pattern(5000, 3));
        fake::PutFile("C.TXT", Text(300));
        fake::PutFile(kPackage, kOldPackage);
        fake::AddDirectory(kTarget);
    }
};

TEST_F(CompressedTest, PackedPackageTestsGoodAndStoresWhatDoesNotShrink)
{
    ASSERT_EQ(PackFiles(kScript), EXIT_DONE) << fake::Stderr();
    const std::string s = fake::FileBytes(kPackage);
    EXPECT_LT(s.size(), 30000u);
    EXPECT_NE(std::string::npos, s.find(Pattern(5000, 3))) << "B.BIN is stored as it is";
    fake::Reset();
    fake::PutFile(kPackage, s);
    EXPECT_EQ(TestPackage(kPackage), UNPACK_DONE) << fake::Stderr();
    EXPECT_EQ(fake::Stdout(), "file \"A.TXT\" 70000 bytes: ok\nfile \"B.BIN\" 5000 bytes: ok\n"
                              "file \"C.TXT\" 300 bytes: ok\n");
}

TEST_F(CompressedTest, ABuildThatCannotCompressRefusesBeforeWritingAnything)
{
    fake::SetCanCompress(false);
    EXPECT_EQ(PackFiles(kScript), EXIT_REFUSED);
    EXPECT_EQ(fake::Stderr(), "this build cannot compress: pack script \"SETUP.INI\" sets Compress=yes;"
                              " no package was written\n");
    EXPECT_EQ(fake::FileBytes(kPackage), kOldPackage);
    EXPECT_FALSE(unit::OpenedForWriting(kNewPackage));
}

// Every call of these kinds that pack mode makes fails in turn, once: the
// run either still ends well with the same package, or ends with one line
// and the earlier package as it was, the new one removed.
TEST_F(CompressedTest, EachFailingCallOfPackModeLeavesTheEarlierPackage)
{
    ASSERT_EQ(PackFiles(kScript), EXIT_DONE);
    const std::string sGood = fake::FileBytes(kPackage);
    const fake::Op ops[] = {fake::OP_OPEN, fake::OP_READ, fake::OP_WRITE, fake::OP_SEEK, fake::OP_CLOSE,
                            fake::OP_MALLOC, fake::OP_FILELENGTH};
    for (fake::Op op : ops) {
        fake::Reset();
        Prepare();
        ASSERT_EQ(PackFiles(kScript), EXIT_DONE);
        const int nCalls = fake::CallCount(op);
        int nRefused = 0;
        for (int n = 1; n <= nCalls; ++n) {
            SCOPED_TRACE("op " + std::to_string(op) + ", call " + std::to_string(n));
            fake::Reset();
            Prepare();
            fake::FailCall(op, n);
            int nStatus = PackFiles(kScript);
            if (nStatus == EXIT_DONE) {
                EXPECT_TRUE(fake::FileBytes(kPackage) == sGood);
                EXPECT_EQ(fake::Stderr(), "");
            } else {
                ++nRefused;
                EXPECT_EQ(fake::FileBytes(kPackage), kOldPackage);
                EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
            }
            EXPECT_FALSE(fake::HasFile(kNewPackage));
            ExpectNothingLeft();
        }
        EXPECT_GT(nRefused, 0) << "op " << op << ": no failing call of " << nCalls << " stopped the pack";
    }
}

// A compressed package made by pack mode on the fake, then installed with
// the Nth block of the free store refused: the install ends with one line
// (memory or, past the inflation, nothing) and takes nothing away.
TEST_F(CompressedTest, InstallsWhoseMemoryRunsOutLeaveTheTargetEmpty)
{
    ASSERT_EQ(PackFiles(kScript), EXIT_DONE);
    const std::string sPackage = fake::FileBytes(kPackage);
    fake::Reset();
    Prepare();
    fake::PutFile(kPackage, sPackage);
    ASSERT_EQ(UnpackFiles(kTarget, kPackage), UNPACK_DONE) << fake::Stderr();
    const int nBlocks = fake::CallCount(fake::OP_MALLOC);
    bool bInflaterRefused = false;
    for (int n = 1; n <= nBlocks; ++n) {
        SCOPED_TRACE("block " + std::to_string(n));
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, sPackage);
        fake::FailCall(fake::OP_MALLOC, n);
        int nStatus = UnpackFiles(kTarget, kPackage);
        EXPECT_TRUE(nStatus == UNPACK_DONE || nStatus == UNPACK_NO_MEMORY) << nStatus;
        if (nStatus == UNPACK_NO_MEMORY)
            EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        bInflaterRefused |= fake::Stderr() == "not enough memory to inflate \"A.TXT\"\n";
        EXPECT_FALSE(fake::HasFile("C:\\SETUP\\A.TXT"));
        EXPECT_FALSE(fake::HasFile("C:\\SETUP\\B.BIN"));
        ExpectNothingLeft();
    }
    EXPECT_TRUE(bInflaterRefused) << "one of the blocks is the inflater's";
}

// The clean-up removes the extracted files and nothing else: record 0, the
// size table, has no name and was never written.
TEST_F(CompressedTest, InstallRemovesExactlyTheExtractedFiles)
{
    ASSERT_EQ(PackFiles(kScript), EXIT_DONE);
    const std::string sPackage = fake::FileBytes(kPackage);
    fake::Reset();
    Prepare();
    fake::PutFile(kPackage, sPackage);
    EXPECT_EQ(UnpackFiles(kTarget, kPackage), UNPACK_DONE);
    EXPECT_EQ(fake::Stderr(), "");
    std::vector<std::string> removed;
    for (const fake::IoCall& call : fake::IoLog())
        if (call.op == fake::OP_REMOVEIN)
            removed.push_back(call.sPath);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"C:\\SETUP\\A.TXT", "C:\\SETUP\\B.BIN", "C:\\SETUP\\C.TXT"}));
    EXPECT_EQ(fake::SystemLines(), (std::vector<std::string>{"cls", "C:", "RUN", "A:", "cls"}));
}

TEST_F(CompressedTest, FreeSpaceCountsOriginalSizes)
{
    // Three records behind the size table: deflated 100 of 5000 bytes,
    // stored 10, empty.
    const std::vector<FILEHEADER> files = {unit::FileRecord("", 19, ft_SizeTable), unit::FileRecord("A.TXT", 100),
                                           unit::FileRecord("B.BIN", 10), unit::FileRecord("C.TXT", 0)};
    const std::string sSizes = "KXSZ" + unit::Le32(5000) + '\x08' + unit::Le32(10) + '\0' + unit::Le32(0) + '\0';
    const unsigned char* pSizes = reinterpret_cast<const unsigned char*>(sSizes.data());
    EXPECT_EQ(SpaceNeeded(files.data(), 4, 512, pSizes), 5120u + 512u);
    EXPECT_EQ(SpaceNeeded(files.data(), 4, 1), 129u) << "without the table: the stored sizes";
}

}  // namespace
