// Extraction held against the checksum trailer and the target's free space:
// a damaged file, head or trailer stops the install with the right status,
// removes what was written and runs no command; too little space stops it
// before any file is created.
#include <algorithm>

#include "platform/platform.h"
#include "test_support.h"
#include "unpack/extract.h"
#include "unpack/free_space.h"

namespace {

using unit::BuildPackage;
using unit::BuildPackageWithTrailer;
using unit::CarriedFile;
using unit::CommandRecord;
using unit::FakeTest;
using unit::FileRecord;
using unit::kPackage;
using unit::Pattern;
using unit::StubBytes;

const char kTarget[] = "C:\\SETUP\\";
// Built during static initialization, which works because StubBytes and Pattern read no global
// object of test_support.cpp.
const std::string kStub = StubBytes(90);
// A.DAT spans two pieces, so its CRC is carried across reads.
const std::vector<CarriedFile> kFiles = {
    {"A.DAT", Pattern(40000, 7)}, {"B.DAT", "bbbbbb"}, {"C.DAT", Pattern(300, 8)}};
// The payload starts at 748: A.DAT fills 40000 bytes from there, B.DAT the next 6 and C.DAT the
// last 300. The trailer therefore starts at 748 + 40306 = 41054.
const uint32_t kStart = 90 + 25 + 3 * 19 + 576;

std::string Good()
{
    return BuildPackageWithTrailer(kStub, kFiles, {CommandRecord("", "", "RUN")});
}

// The good package with one bit changed at nAt, counted from the start of the file; the length
// stays the same.
std::string Flipped(size_t nAt)
{
    std::string s = Good();
    s[nAt] = static_cast<char>(s[nAt] ^ 0x10);
    return s;
}

// Looks for the exact line "RUN", the command that the packages in these tests carry, among the
// lines handed to the system.
bool Ran()
{
    const std::vector<std::string> lines = fake::SystemLines();
    return std::count(lines.begin(), lines.end(), "RUN") != 0;
}

class VerifyExtractTest : public FakeTest {
protected:
    void SetUp() override
    {
        FakeTest::SetUp();
        Prepare();
    }
    // Static and apart from SetUp because a reset drops the directories too, so each table row
    // that resets the fake has to call this again before it installs.
    static void Prepare()
    {
        fake::AddDirectory(kTarget);
        fake::AddDirectory("C:\\");
    }
};

TEST_F(VerifyExtractTest, ChecksumsDecideWhetherTheInstallGoesOn)
{
    const std::string sDamaged = " is damaged: its checksum does not match\n";
    // The rows follow the order of the checks: trailer first, then head, then each file as it is
    // written. So a fault in the trailer or head leaves no file created, while a damaged file is
    // noticed after it was written. The stored CRC at 41054 + 8 belongs to B.DAT, yet the footer's
    // check catches it first, and the trailer is blamed instead of the file.
    const struct {
        const char* szName;
        std::string sPackage;
        int nResult;
        std::string sErr;
        bool bAnyCreated;  // whether an output file may have been created
    } cases[] = {
        {"whole_package_installs", Good(), UNPACK_DONE, "", true},
        {"no_trailer_installs_unchecked", BuildPackage(kStub, kFiles, {CommandRecord("", "", "RUN")}),
         UNPACK_DONE, "", true},
        {"first_file_damaged_in_its_second_piece", Flipped(kStart + 39000), UNPACK_DAMAGED,
         "\"A.DAT\"" + sDamaged, true},
        {"middle_file_damaged", Flipped(kStart + 40000 + 2), UNPACK_DAMAGED, "\"B.DAT\"" + sDamaged, true},
        {"last_file_damaged_in_its_last_byte", Flipped(kStart + 40006 + 299), UNPACK_DAMAGED,
         "\"C.DAT\"" + sDamaged, true},
        {"stub_byte_damaged", Flipped(10), UNPACK_DAMAGED,
         "\"KORMIDEX.EXE\" is damaged: the checksum of its head does not match\n", false},
        {"command_table_damaged", Flipped(kStart - 100), UNPACK_DAMAGED,
         "\"KORMIDEX.EXE\" is damaged: the checksum of its head does not match\n", false},
        {"stored_file_crc_damaged", Flipped(kStart + 40306 + 4 + 4), UNPACK_BAD_PACKAGE,
         "\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n", false},
        {"footer_check_damaged", Flipped(Good().size() - 1), UNPACK_BAD_PACKAGE,
         "\"KORMIDEX.EXE\" is not a valid package: its checksum trailer is damaged\n", false},
        {"trailer_cut_short", Good().substr(0, Good().size() - 3), UNPACK_BAD_PACKAGE,
         "\"KORMIDEX.EXE\" is not a valid package: it ends inside its checksum trailer\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, c.sPackage);
        EXPECT_EQ(UnpackFiles(kTarget, kPackage), c.nResult);
        EXPECT_EQ(fake::Stderr(), c.sErr);
        // The command may run only when all the files have passed, so a damaged last file must
        // hold it back as well.
        EXPECT_EQ(Ran(), c.nResult == UNPACK_DONE) << "the command ran, or did not run, wrongly";
        // Clean-up: whatever the outcome, only the package is left.
        EXPECT_EQ(fake::FileNames(), std::vector<std::string>{kPackage});
        if (!c.bAnyCreated) {
            EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE_NEW).empty()) << "a file was created";
        }
        // A damaged file is found after its own bytes, so the ones after it
        // were never created.
        if (c.nResult == UNPACK_DAMAGED && c.bAnyCreated) {
            const std::vector<std::string> created = fake::OpenedPaths(plat::OPEN_CREATE_NEW);
            // back() on an empty list is undefined, so the row ends here if nothing was created.
            ASSERT_FALSE(created.empty());
            // Cutting the target's 9 characters from the path leaves the bare name, as in "B.DAT".
            // The last file created must be the one the message names.
            EXPECT_NE(c.sErr.find(created.back().substr(sizeof kTarget - 1)), std::string::npos)
                << "extraction went on past the damaged file " << created.back();
        }
        // Checked in the row because the next reset clears the counts, and TearDown would see just
        // the last row.
        EXPECT_EQ(fake::OpenHandles(), 0);
        EXPECT_EQ(fake::LiveBlocks(), 0u);
    }
}

TEST_F(VerifyExtractTest, SpaceNeededRoundsEachFileUpToWholeClusters)
{
    // Rounding is done per file: 1, 513 and 1024 bytes in 512-byte clusters take 512 + 1024 + 1024
    // = 2560, not the 2048 that rounding their sum of 1538 would give. A cluster size of 0 stands
    // for unknown and adds the plain sizes. A need beyond 32 bits stays at the largest value;
    // wrapped, 0xFFFFF000 + 0x2000 would look like 4096 bytes and pass the comparison with the
    // free space.
    const struct {
        const char* szName;
        std::vector<uint32_t> sizes;
        uint32_t ulCluster;
        uint32_t ulNeeded;
    } cases[] = {
        {"no_files", {}, 512, 0},
        {"empty_record_takes_nothing", {0, 0}, 2048, 0},
        {"one_byte_takes_a_cluster", {1}, 2048, 2048},
        {"exact_cluster_is_not_rounded", {4096}, 4096, 4096},
        {"each_file_rounded_on_its_own", {1, 513, 1024}, 512, 512 + 1024 + 1024},
        {"unknown_cluster_counts_bytes", {3, 5}, 0, 8},
        {"sum_past_32_bits_saturates", {0xFFFFF000u, 0x2000}, 512, 0xFFFFFFFFu},
        {"rounding_past_32_bits_saturates", {0xFFFFFFFFu}, 512, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        std::vector<FILEHEADER> records;
        for (uint32_t ul : c.sizes)
            records.push_back(FileRecord("F.DAT", ul));
        EXPECT_EQ(SpaceNeeded(records.data(), static_cast<uint16_t>(records.size()), c.ulCluster), c.ulNeeded);
    }
}

TEST_F(VerifyExtractTest, TooLittleFreeSpaceWritesNothing)
{
    // With 512-byte clusters the three files need 40,448 + 512 + 512 bytes,
    // and their three entries in the target one cluster more.
    const uint32_t ulNeeded = 41984;
    // Free space equal to the need is enough. A failed query does not stop the install, even
    // though the free space given with it is 0.
    const struct {
        const char* szName;
        uint32_t ulFree;
        bool bFails;
        int nResult;
    } cases[] = {
        {"exactly_enough", ulNeeded, false, UNPACK_DONE},
        {"one_byte_short", ulNeeded - 1, false, UNPACK_NO_SPACE},
        {"nothing_free", 0, false, UNPACK_NO_SPACE},
        {"free_space_unknown_goes_on", 0, true, UNPACK_DONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, Good());
        fake::SetDiskFree(c.ulFree, 512, c.bFails);
        EXPECT_EQ(UnpackFiles(kTarget, kPackage), c.nResult);
        // A list of one entry also shows that the free space is asked for once per install.
        EXPECT_EQ(fake::DiskFreeDirs(), std::vector<std::string>{kTarget});
        EXPECT_EQ(Ran(), c.nResult == UNPACK_DONE);
        if (c.nResult == UNPACK_NO_SPACE) {
            EXPECT_EQ(fake::Stderr(), "not enough free space for the files under \"C:\\SETUP\\\": they need 41984 "
                                      "bytes, " + std::to_string(c.ulFree) + " bytes are free\n");
            EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE_NEW).empty()) << "a file was created";
        } else {
            EXPECT_EQ(fake::Stderr(), "");
        }
        EXPECT_EQ(fake::FileNames(), std::vector<std::string>{kPackage});
        EXPECT_EQ(fake::OpenHandles(), 0);
        EXPECT_EQ(fake::LiveBlocks(), 0u);
    }
}

TEST_F(VerifyExtractTest, FreeSpaceIsAskedOfTheTargetsDirectory)
{
    const struct {
        const char* szName;
        const char* szTarget;
        const char* szAsked;
    } cases[] = {
        {"directory_with_separator", "C:\\SETUP\\", "C:\\SETUP\\"},
        {"deepest_existing_level_is_asked", "C:\\SETUP\\NEW_\\DEEP", "C:\\SETUP\\"},
        {"drive_only_is_its_current_directory", "C:", "C:\\"},
        {"empty_is_the_current_directory", "", "A:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, Good());
        // With nothing free, every row is refused right after the query, which leaves the asked
        // directory on record and the disk untouched.
        fake::SetDiskFree(0, 512);
        EXPECT_EQ(UnpackFiles(c.szTarget, kPackage), UNPACK_NO_SPACE);
        EXPECT_EQ(fake::DiskFreeDirs(), std::vector<std::string>{c.szAsked});
        EXPECT_EQ(fake::FileNames(), std::vector<std::string>{kPackage});
        // Prepare adds the root as well, but the fake's list does not show it.
        EXPECT_EQ(fake::Directories(), (std::vector<std::string>{"C:\\SETUP\\"})) << "a level was made";
        EXPECT_EQ(fake::CallCount(fake::OP_MKDIR), 0);
    }
}

TEST_F(VerifyExtractTest, EntrySpaceCountsEntriesAndMadeLevelsInClusters)
{
    // An entry takes 32 bytes, so a 512-byte cluster holds 16, and 42 entries need 1344 bytes or
    // three clusters. A made level costs one cluster for its own entry in the existing directory,
    // unless that is a fixed root, and the deepest one also holds two dot entries: 14 files fill
    // its cluster, 15 need a second. With the cluster unknown, 3 files in one made level give 1 +
    // (3 + 2) * 32 = 161.
    const struct {
        const char* szName;
        uint16_t nFiles;
        uint16_t nToMake;
        int bFixed;
        uint32_t ulCluster;
        uint32_t ulNeeded;
    } cases[] = {
        {"no_file_in_an_existing_directory", 0, 0, 0, 512, 0},
        {"one_entry_takes_a_cluster", 1, 0, 0, 512, 512},
        {"sixteen_entries_fill_one_cluster", 16, 0, 0, 512, 512},
        {"seventeen_entries_take_two", 17, 0, 0, 512, 1024},
        {"forty_two_entries_take_three", 42, 0, 0, 512, 1536},
        {"entries_of_a_fixed_root_take_no_space", 42, 0, 1, 512, 0},
        {"made_level_holds_dot_entries_too", 14, 1, 0, 512, 512 + 512},
        {"made_level_with_one_entry_too_many", 15, 1, 0, 512, 512 + 1024},
        {"made_level_under_a_fixed_root", 14, 1, 1, 512, 512},
        {"each_level_above_the_deepest_takes_a_cluster", 1, 3, 0, 2048, 2048 + 2 * 2048 + 2048},
        {"unknown_cluster_counts_a_byte_per_level", 3, 1, 0, 0, 1 + 5 * 32},
        {"most_files_a_table_holds", 0xFFFF, 0, 0, 512, 0xFFFFu * 32 + 32},
        {"rounding_past_32_bits_saturates", 1, 2, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(EntrySpaceNeeded(c.nFiles, c.nToMake, c.bFixed, c.ulCluster), c.ulNeeded);
    }
}

TEST_F(VerifyExtractTest, EntriesAndRootRoomAreCheckedBeforeAnythingIsMade)
{
    // 42 files of one byte each with 512-byte clusters: 42 clusters of data.
    std::vector<CarriedFile> files;
    // The number in the name keeps the 42 files distinct, so each one needs a directory entry of
    // its own.
    for (int i = 0; i < 42; ++i)
        files.push_back({"F" + std::to_string(i) + ".DAT", "x"});
    const std::string sPackage = BuildPackageWithTrailer(kStub, files, {CommandRecord("", "", "RUN")});
    const uint32_t ulData = 42 * 512;
    // The data takes 21504 bytes. In an existing directory 42 entries add three clusters, 23040 in
    // all. A made level adds one cluster for its entry and three for its 44 entries with the dots,
    // 23552 in all. A root has a fixed number of entries instead: files placed in it need 42,
    // while a deeper target needs just one, for the topmost new level. The rows with 0xFFFFFFFF
    // free make sure that space is not what decides.
    const struct {
        const char* szName;
        const char* szTarget;
        uint32_t ulFree;
        int32_t lRootEntries;
        int nResult;
        std::string sErr;
    } cases[] = {
        {"entries_fit_an_existing_directory", "C:\\SETUP\\", ulData + 3 * 512, plat::DIRECTORY_GROWS, UNPACK_DONE,
         ""},
        {"data_fits_but_not_the_entries", "C:\\SETUP\\", ulData + 2 * 512, plat::DIRECTORY_GROWS, UNPACK_NO_SPACE,
         "not enough free space for the files under \"C:\\SETUP\\\": they need 23040 bytes, 22528 bytes are free\n"},
        {"made_level_fits_with_its_entry_and_its_clusters", "C:\\SETUP\\NEW\\", ulData + 4 * 512,
         plat::DIRECTORY_GROWS, UNPACK_DONE, ""},
        {"made_level_one_cluster_short", "C:\\SETUP\\NEW\\", ulData + 3 * 512, plat::DIRECTORY_GROWS,
         UNPACK_NO_SPACE,
         "not enough free space for the files under \"C:\\SETUP\\\": they need 23552 bytes, 23040 bytes are free\n"},
        {"root_with_room_for_every_entry", "C:\\", ulData, 42, UNPACK_DONE, ""},
        {"root_one_entry_short", "C:\\", ulData, 41, UNPACK_NO_SPACE,
         "not enough free entries in the directory \"C:\\\": the files need 42, 41 are free\n"},
        {"level_under_a_full_root", "C:\\NEW\\DEEP\\", 0xFFFFFFFFu, 0, UNPACK_NO_SPACE,
         "not enough free entries in the directory \"C:\\\": the files need 1, 0 are free\n"},
        {"level_under_a_root_with_one_entry", "C:\\NEW\\DEEP\\", 0xFFFFFFFFu, 1, UNPACK_DONE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, sPackage);
        fake::SetDiskFree(c.ulFree, 512);
        fake::SetRootEntries(c.lRootEntries);
        // Taken before the install, so the comparison afterwards shows that made levels are
        // removed again, after success as well as after a refusal.
        const std::vector<std::string> dirs = fake::Directories();
        EXPECT_EQ(UnpackFiles(c.szTarget, kPackage), c.nResult);
        EXPECT_EQ(fake::Stderr(), c.sErr);
        EXPECT_EQ(Ran(), c.nResult == UNPACK_DONE);
        if (c.nResult == UNPACK_NO_SPACE) {
            // Both limits have to be checked ahead of the first new level, or a refusal would have
            // something to undo.
            EXPECT_EQ(fake::CallCount(fake::OP_MKDIR), 0) << "a level was made before the refusal";
            EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE_NEW).empty()) << "a file was created";
        }
        EXPECT_EQ(fake::Directories(), dirs);
        EXPECT_EQ(fake::FileNames(), std::vector<std::string>{kPackage});
        EXPECT_EQ(fake::OpenHandles(), 0);
        EXPECT_EQ(fake::LiveBlocks(), 0u);
    }
}

TEST_F(VerifyExtractTest, MissingOrEmptyDriveIsNamedBeforeAnythingIsDone)
{
    // The message repeats the path as it was typed but names the drive in upper case, so
    // "q:\SETUP" is reported as drive Q:. The last row shows that the same drive installs once it
    // is ready.
    const struct {
        const char* szName;
        const char* szTarget;
        int nState;
        int nResult;
        std::string sErr;
    } cases[] = {
        {"no_such_drive", "Q:\\", plat::DRIVE_MISSING, UNPACK_CANNOT_CREATE,
         "target path \"Q:\\\" names drive Q:, which does not exist\n"},
        {"no_such_drive_in_lower_case", "q:\\SETUP", plat::DRIVE_MISSING, UNPACK_CANNOT_CREATE,
         "target path \"q:\\SETUP\" names drive Q:, which does not exist\n"},
        {"empty_drive", "Q:\\SETUP\\", plat::DRIVE_NOT_READY, UNPACK_CANNOT_CREATE,
         "target path \"Q:\\SETUP\\\" names drive Q:, which is not ready\n"},
        {"ready_drive_installs", "Q:\\", plat::DRIVE_READY, UNPACK_DONE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, Good());
        fake::SetDriveState('Q', c.nState);
        const std::vector<std::string> dirs = fake::Directories();
        EXPECT_EQ(UnpackFiles(c.szTarget, kPackage), c.nResult);
        EXPECT_EQ(fake::Stderr(), c.sErr);
        EXPECT_EQ(Ran(), c.nResult == UNPACK_DONE);
        if (c.nResult != UNPACK_DONE) {
            // The drive's state has to be asked before any path on it is looked up, so a missing
            // or empty drive sees no such call.
            EXPECT_EQ(fake::CallCount(fake::OP_EXISTS), 0) << "the drive was looked into";
            EXPECT_EQ(fake::CallCount(fake::OP_MKDIR), 0);
        }
        EXPECT_EQ(fake::Directories(), dirs);
        EXPECT_EQ(fake::FileNames(), std::vector<std::string>{kPackage});
    }
}

TEST_F(VerifyExtractTest, EveryFailingCallBeforeTheCommandsStopsCleanly)
{
    // Each call of these kinds fails in turn, up to well past the last one
    // of an install; whatever stops, stops with one line, nothing left and
    // no command run, and no handle or block is held.
    const struct {
        const char* szName;
        fake::Op op;
    } cases[] = {
        {"malloc", fake::OP_MALLOC}, {"open", fake::OP_OPEN},         {"read", fake::OP_READ},
        {"seek", fake::OP_SEEK},     {"filelength", fake::OP_FILELENGTH}, {"write", fake::OP_WRITE},
    };
    for (const auto& c : cases) {
        // Counted per kind of call, so a kind whose faults no longer reach the install cannot pass
        // unnoticed.
        int nStopped = 0;
        // Once nNth is past the last call of this kind, no fault strikes and the install finishes;
        // such rounds skip the checks for a stopped install but still have to leave nothing
        // behind.
        for (int nNth = 1; nNth <= 30; ++nNth) {
            SCOPED_TRACE(std::string(c.szName) + " call " + std::to_string(nNth));
            fake::Reset();
            Prepare();
            fake::PutFile(kPackage, Good());
            // Set after the package is in place, so the fault falls on the calls of the install.
            fake::FailCall(c.op, nNth);
            int nResult = UnpackFiles(kTarget, kPackage);
            if (nResult != UNPACK_DONE) {
                ++nStopped;
                // One line means that a failure is reported once, not again by each caller it
                // passes through.
                EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
                EXPECT_FALSE(Ran()) << "a command ran after a failure";
                // Damage and lack of space have statuses of their own, and a failed call must not
                // borrow either: a read that fails says nothing about the checksum, and a write
                // that fails nothing about the free space.
                EXPECT_NE(nResult, UNPACK_DAMAGED) << "a failed call was taken for damage";
                EXPECT_NE(nResult, UNPACK_NO_SPACE) << "a failed call was taken for a full drive";
            }
            EXPECT_EQ(fake::FileNames(), std::vector<std::string>{kPackage});
            EXPECT_EQ(fake::OpenHandles(), 0);
            EXPECT_EQ(fake::LiveBlocks(), 0u);
        }
        EXPECT_GT(nStopped, 0) << c.szName << ": no failure of this call stopped the install";
    }
}

}  // namespace
