// Extraction and clean-up: exit statuses, the chunked copy, output paths,
// what the clean-up removes, and packages that must be refused before
// anything is written or run.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "platform/platform.h"
#include "test_support.h"
#include "unpack/extract.h"

namespace {

using unit::BuildPackage;
using unit::CarriedFile;
using unit::CommandRecord;
using unit::FakeTest;
using unit::FileRecord;
using unit::kMarker;
using unit::kPackage;
using unit::PackageBytes;
using unit::Pattern;
using unit::StubBytes;

// It ends in a backslash, so a test can append a bare file name to it and get the full path of an
// output.
const char kTarget[] = "C:\\SETUP\\";

// Fixture for whole installs on the scripted backend. UnpackFiles removes what it extracted before
// it returns, so extracted contents can't be read afterwards; the command hook copies the watched
// files while "RUN" is running, and the tests compare those copies. A test lists its paths in
// m_watched, puts the package in place, calls Install and then looks at m_atRun.
class ExtractTest : public FakeTest {
protected:
    // Files seen under the target path while the command "RUN" ran.
    std::map<std::string, std::string> m_atRun;
    // Full paths that the hook looks up. Prepare leaves this list alone, so a test that loops over
    // rows must assign or clear it itself.
    std::vector<std::string> m_watched;

    void SetUp() override
    {
        FakeTest::SetUp();
        Prepare();
    }

    // Sets the starting state of one install: an existing target, no captured files and the
    // capturing hook. Tests that loop call it again after each fake::Reset, and anything a row
    // needs, such as faults, extra directories or a hook of its own, is set after this call.
    void Prepare()
    {
        fake::AddDirectory(kTarget);
        fake::AddDirectory("C:\\");
        m_atRun.clear();
        fake::OnSystem([this](const std::string& sLine) {
            if (sLine != "RUN")
                return;
            // A watched file that is absent gets no entry, so the size of m_atRun tells how many
            // were there. Looking up a missing path with [] later gives an empty string, which
            // fails a comparison with real contents.
            for (const std::string& s : m_watched)
                if (fake::HasFile(s))
                    m_atRun[s] = fake::FileBytes(s);
        });
    }

    // Watches sTarget + name for each carried file.
    void Watch(const std::string& sTarget, const std::vector<CarriedFile>& files)
    {
        // Appends to the list and does not replace it. The target must already end in a backslash,
        // since none is added between it and the name.
        for (const CarriedFile& f : files)
            m_watched.push_back(sTarget + f.sName);
    }

    static int Install(const std::string& sTarget = kTarget) { return UnpackFiles(sTarget.c_str(), kPackage); }

    // A command record with empty disk and needed-file fields, so that it brings no copy and no
    // disk prompt into the test. The text must stay exactly "RUN", because the hooks compare the
    // whole line with it.
    static MYEXEDATA Run() { return CommandRecord("", "", "RUN"); }
};

TEST_F(ExtractTest, InstallsRunsAndCleansUp)
{
    // One file fits in a single chunk and the other does not: 40000 bytes are one full chunk of
    // 32768 and a rest of 7232.
    const std::vector<CarriedFile> files = {{"A.DAT", "aaa"}, {"C.DAT", Pattern(40000, 3)}};
    fake::PutFile(kPackage, BuildPackage(StubBytes(300), files, {Run()}));
    Watch(kTarget, files);

    EXPECT_EQ(Install(), UNPACK_DONE);
    // Checked before the lookups below, because [] on a map inserts the key it does not find and
    // would raise the count.
    EXPECT_EQ(m_atRun.size(), 2u);
    EXPECT_EQ(m_atRun["C:\\SETUP\\A.DAT"], "aaa");
    EXPECT_TRUE(m_atRun["C:\\SETUP\\C.DAT"] == Pattern(40000, 3));
    EXPECT_FALSE(fake::HasFile("C:\\SETUP\\A.DAT"));
    EXPECT_FALSE(fake::HasFile("C:\\SETUP\\C.DAT"));
    // The whole sequence of an install that ends well: the screen is cleared, the target's drive
    // is made current, the command runs, the starting drive A: comes back and the screen is
    // cleared again.
    EXPECT_EQ(fake::SystemLines(), (std::vector<std::string>{"cls", "C:", "RUN", "A:", "cls"}));
    EXPECT_TRUE(fake::HasFile(kPackage));
    EXPECT_EQ(fake::Stdout(), "");
    EXPECT_EQ(fake::Stderr(), "");
}

TEST_F(ExtractTest, MissingPackage)
{
    // No package was put in place, so this also shows that the missing package is found before the
    // first line, the "cls", is run.
    EXPECT_EQ(Install(), UNPACK_NO_PACKAGE);
    EXPECT_TRUE(fake::SystemLines().empty());
    EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
    EXPECT_EQ(fake::Stdout(), "");
}

TEST_F(ExtractTest, SizeZeroRecordIsSkipped)
{
    // A record of size 0 takes no payload bytes, writes no file and removes none.
    fake::PutFile("C:\\SETUP\\B.DAT", "user's own file");
    fake::PutFile(kPackage, PackageBytes(StubBytes(50),
                                         {FileRecord("A.DAT", 3), FileRecord("B.DAT", 0), FileRecord("C.DAT", 4)},
                                         {Run()}, "aaacccc"));
    m_watched = {"C:\\SETUP\\A.DAT", "C:\\SETUP\\B.DAT", "C:\\SETUP\\C.DAT"};
    // B.DAT exists in the target, yet the install goes on. The check for existing entries, which
    // otherwise ends the run with UNPACK_EXISTS, must therefore pass over records of size 0.
    EXPECT_EQ(Install(), UNPACK_DONE);
    EXPECT_EQ(m_atRun["C:\\SETUP\\A.DAT"], "aaa");
    EXPECT_EQ(m_atRun["C:\\SETUP\\B.DAT"], "user's own file");
    EXPECT_EQ(m_atRun["C:\\SETUP\\C.DAT"], "cccc");
    EXPECT_EQ(fake::FileBytes("C:\\SETUP\\B.DAT"), "user's own file");
    for (const std::string& s : fake::OpenedPaths(plat::OPEN_CREATE)) {
        EXPECT_NE(s, "C:\\SETUP\\B.DAT");
    }
}

TEST_F(ExtractTest, FilesAreWrittenInWholeChunksFromTheirFirstByte)
{
    // Wherever the payload starts (739 and 8,192 bytes in), each file's
    // pieces are counted from its own first byte, so that every write to it
    // starts on a multiple of 32,768.
    const struct {
        const char* szName;
        // Sets where the payload starts. The head adds 25 bytes, two file records of 19 and one
        // command record of 576, 639 in all, so a stub of 100 gives 739 and a stub of 7553 gives
        // 8192.
        size_t nStub;
        size_t nSize;
        // The result of every write to FIRST.DAT, in order. For 3 * 32768 + 5 = 98309 bytes that
        // is three full chunks and then 5.
        std::vector<long> chunks;
    } cases[] = {
        {"one_byte", 100, 1, {1}},
        {"one_byte_short_of_a_chunk", 100, 32767, {32767}},
        {"one_full_chunk", 100, 32768, {32768}},
        {"one_byte_past_a_chunk", 100, 32769, {32768, 1}},
        {"two_full_chunks", 100, 65536, {32768, 32768}},
        {"three_chunks_and_a_part", 100, 3 * 32768 + 5, {32768, 32768, 32768, 5}},
        {"payload_on_a_page", 7553, 2 * 32768 + 1, {32768, 32768, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        const std::vector<CarriedFile> files = {{"FIRST.DAT", Pattern(c.nSize, 5)}, {"NEXT.DAT", "next"}};
        fake::PutFile(kPackage, BuildPackage(StubBytes(c.nStub), files, {Run()}));
        // Watch appends and Prepare does not clear the list, so without this line the paths would
        // pile up from row to row.
        m_watched.clear();
        Watch(kTarget, files);
        EXPECT_EQ(Install(), UNPACK_DONE);
        EXPECT_TRUE(m_atRun["C:\\SETUP\\FIRST.DAT"] == Pattern(c.nSize, 5)) << "contents differ";
        EXPECT_EQ(m_atRun["C:\\SETUP\\NEXT.DAT"], "next");
        // Compares the list and not just the total, so a chunk split in two, or a first piece
        // shortened to fit the payload's place in the package, fails although the contents are
        // right.
        EXPECT_EQ(fake::WriteResults("C:\\SETUP\\FIRST.DAT"), c.chunks);
        // The second file's one write starts at its offset 0 too.
        EXPECT_EQ(fake::WriteResults("C:\\SETUP\\NEXT.DAT"), std::vector<long>{4});
    }
}

TEST_F(ExtractTest, TargetIsOneDirectoryInAbsoluteForm)
{
    // Three characters of drive and root, 66 of name and a closing backslash make 70, so the
    // directory alone is already past 63 characters, before the 9 of SETUP.EXE.
    const std::string sLongDir = "C:\\" + std::string(66, 'L') + "\\";
    const struct {
        const char* szName;
        std::string sTarget;
        // The absolute path expected for the one carried file. It is used as the watched path, as
        // the path that must be opened and as the path that must be gone afterwards, so all three
        // have to agree on the spelling.
        std::string sPath;
    } cases[] = {
        {"directory_with_backslash", "C:\\TEMP\\", "C:\\TEMP\\SETUP.EXE"},
        {"directory_without_backslash_gets_one", "C:\\TEMP", "C:\\TEMP\\SETUP.EXE"},
        {"slash_ends_a_directory_too", "C:\\TEMP/", "C:\\TEMP\\SETUP.EXE"},
        {"drive_alone_is_its_current_directory", "D:", "D:\\WORK\\SETUP.EXE"},
        {"empty_target_is_current_directory", "", "A:\\INST\\SETUP.EXE"},
        {"default_target", ".\\", "A:\\INST\\SETUP.EXE"},
        {"relative_directory", "SUB", "A:\\INST\\SUB\\SETUP.EXE"},
        {"parent_directory", "..\\", "A:\\SETUP.EXE"},
        {"path_longer_than_63_characters", sLongDir, sLongDir + "SETUP.EXE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::AddDirectory("C:\\TEMP\\");
        fake::AddDirectory("A:\\INST\\SUB\\");
        fake::AddDirectory("D:\\WORK\\");
        fake::AddDirectory(sLongDir);
        ASSERT_TRUE(fake::ChangeDirectory("A:\\INST\\") && fake::ChangeDirectory("D:\\WORK\\"));
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"SETUP.EXE", "setup"}}, {Run()}));
        m_watched = {c.sPath};
        EXPECT_EQ(Install(c.sTarget), UNPACK_DONE) << fake::Stderr();
        // An exact list: one output, opened once, under its absolute path, in the mode that
        // creates a new file. A relative path here would name another place as soon as a command
        // changed the directory.
        EXPECT_EQ(fake::OpenedPaths(plat::OPEN_CREATE_NEW), std::vector<std::string>{c.sPath});
        EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE).empty()) << "an output was opened to be replaced";
        EXPECT_EQ(m_atRun[c.sPath], "setup");
        EXPECT_FALSE(fake::HasFile(c.sPath)) << "not removed";
        FinishRow();
    }
}

TEST_F(ExtractTest, MissingLevelsOfTheTargetAreMadeAndRemovedWhenEmpty)
{
    const struct {
        const char* szName;
        std::string sTarget;
        std::function<void()> fnCommand;  // what "RUN" does
        std::vector<std::string> made;    // directories that must exist while RUN runs
        std::vector<std::string> left;    // directories made by the run that stay
    } cases[] = {
        {"every_level_missing", "C:\\NEW\\DEEP\\", [] {}, {"C:\\NEW\\", "C:\\NEW\\DEEP\\"}, {}},
        {"only_the_last_level_missing", "C:\\SETUP\\NEW", [] {}, {"C:\\SETUP\\NEW\\"}, {}},
        {"relative_levels", "NEW\\.\\DEEP\\", [] {}, {"A:\\NEW\\", "A:\\NEW\\DEEP\\"}, {}},
        {"levels_a_command_fills_stay", "C:\\NEW\\DEEP\\",
         [] { fake::PutFile("C:\\NEW\\DEEP\\LOG.TXT", "made by the command"); },
         {"C:\\NEW\\", "C:\\NEW\\DEEP\\"}, {"C:\\NEW\\", "C:\\NEW\\DEEP\\"}},
        {"an_emptied_inner_level_goes", "C:\\NEW\\DEEP\\",
         [] { fake::PutFile("C:\\NEW\\LOG.TXT", "made by the command"); },
         {"C:\\NEW\\", "C:\\NEW\\DEEP\\"}, {"C:\\NEW\\"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        // Taken after Prepare and before the install, so that whatever is added to this list at
        // the end was made by the run.
        const std::vector<std::string> before = fake::Directories();
        std::vector<std::string> present;
        // This hook notes directories instead of file contents, so m_atRun stays empty in this
        // test. It walks c.made in order, which lets the result be compared with c.made directly.
        fake::OnSystem([&](const std::string& sLine) {
            if (sLine != "RUN")
                return;
            for (const std::string& s : c.made)
                if (fake::HasDirectory(s))
                    present.push_back(s);
            // Runs after the directories are noted, so that a file put by the row's command cannot
            // be what makes a level appear.
            c.fnCommand();
        });
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "a"}}, {Run()}));
        EXPECT_EQ(Install(c.sTarget), UNPACK_DONE) << fake::Stderr();
        EXPECT_EQ(present, c.made);
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.left.begin(), c.left.end());
        // The directories that stay were appended at the end, while the backend's list is compared
        // in sorted order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(fake::Directories(), expected);
        FinishRow();
    }
}

TEST_F(ExtractTest, TargetThatCannotBeMadeStopsBeforeAnythingIsWritten)
{
    const struct {
        const char* szName;
        std::string sTarget;
        std::function<void()> fnFault;
        int nExit;
        std::string sMessage;
    } cases[] = {
        {"a_file_where_a_level_should_be", "C:\\FILE.TXT\\SUB\\", [] { fake::PutFile("C:\\FILE.TXT", "user"); },
         UNPACK_CANNOT_CREATE, "cannot create directory \"C:\\FILE.TXT\\SUB\""},
        {"target_itself_is_a_file", "C:\\FILE.TXT", [] { fake::PutFile("C:\\FILE.TXT", "user"); },
         UNPACK_CANNOT_CREATE, "target path \"C:\\FILE.TXT\\\" is not a directory"},
        {"second_level_cannot_be_made", "C:\\NEW\\DEEP\\", [] { fake::FailCall(fake::OP_MKDIR, 2); },
         UNPACK_CANNOT_CREATE, "cannot create directory \"C:\\NEW\\DEEP\""},
        {"existence_cannot_be_told", "C:\\SETUP\\DEEP\\", [] { fake::FailCall(fake::OP_EXISTS, 2); },
         UNPACK_CANNOT_CREATE, "cannot tell whether directory \"C:\\SETUP\\DEEP\" exists"},
        {"no_absolute_form_of_the_existing_part", "C:\\NEW\\", [] { fake::FailCall(fake::OP_FULLPATH, 1, true); },
         UNPACK_CANNOT_CREATE, "cannot create directory \"C:\\NEW\""},
        {"no_absolute_form_once_made", "C:\\NEW\\DEEP\\", [] { fake::FailCall(fake::OP_FULLPATH, 2, true); },
         UNPACK_CANNOT_CREATE, "target path \"C:\\NEW\\DEEP\\\" is not a directory"},
        {"going_up_out_of_a_made_level", "C:\\NEW\\..\\X\\", [] {}, UNPACK_CANNOT_CREATE,
         "goes up out of a directory that it makes"},
        {"target_directory_unreadable", "C:\\SETUP\\", [] { fake::FailCall(fake::OP_FINDEXISTING, 1); },
         UNPACK_IO_ERROR, "cannot read the target directory \"C:\\SETUP\\\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        c.fnFault();
        // Read after the fault is set up, because a row may put a user's file there, which belongs
        // to the state that must survive.
        const std::vector<std::string> dirs = fake::Directories();
        const std::vector<std::string> files = fake::FileNames();
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "a"}}, {Run()}));
        EXPECT_EQ(Install(c.sTarget), c.nExit);
        EXPECT_EQ(fake::Directories(), dirs) << "a level made by the run was left";
        // The list of files was taken before the package was put in place, so the package is
        // deleted before the two are compared.
        fake::DeleteFile(kPackage);
        EXPECT_EQ(fake::FileNames(), files);
        EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE_NEW).empty());
        EXPECT_TRUE(fake::SystemLines().empty()) << "a command line ran";
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        // Looks for part of the line, since the table holds just the piece that tells the rows
        // apart.
        EXPECT_NE(fake::Stderr().find(c.sMessage), std::string::npos) << fake::Stderr();
        FinishRow();
    }
}

// Anything under an output's name counts as existing: a file, a directory, a link and even a link
// that leads nowhere. A.DAT, the first file, is free in every row and B.DAT, the second, is taken,
// so the test fails if names are checked one at a time while files are being written.
TEST_F(ExtractTest, ExistingEntryUnderAnOutputNameStopsBeforeAnythingIsWritten)
{
    const struct {
        const char* szName;
        std::function<void()> fnPlace;
        std::function<void()> fnExpectUnchanged;
        const char* szSpelling = "B.DAT";  // as the line names what is there
    } cases[] = {
        {"file", [] { fake::PutFile("C:\\SETUP\\B.DAT", "user's"); },
         [] { EXPECT_EQ(fake::FileBytes("C:\\SETUP\\B.DAT"), "user's"); }},
        {"file_named_in_other_case", [] { fake::PutFile("c:\\setup\\b.dat", "user's"); },
         [] { EXPECT_EQ(fake::FileBytes("C:\\SETUP\\B.DAT"), "user's"); }, "b.dat"},
        {"read_only_file",
         [] {
             fake::PutFile("C:\\SETUP\\B.DAT", "user's");
             // The file must exist before it can be marked, so the order of these two lines
             // matters.
             fake::SetReadOnly("C:\\SETUP\\B.DAT");
         },
         [] { EXPECT_EQ(fake::FileBytes("C:\\SETUP\\B.DAT"), "user's"); }},
        {"directory", [] { fake::PutFile("C:\\SETUP\\B.DAT\\INSIDE.TXT", "in"); },
         [] { EXPECT_EQ(fake::FileBytes("C:\\SETUP\\B.DAT\\INSIDE.TXT"), "in"); }},
        {"link_to_a_file_outside",
         [] {
             fake::PutFile("C:\\OUTSIDE\\B.DAT", "outside");
             fake::PutLink("C:\\SETUP\\B.DAT", "C:\\OUTSIDE\\B.DAT");
         },
         [] {
             EXPECT_TRUE(fake::HasLink("C:\\SETUP\\B.DAT"));
             EXPECT_EQ(fake::FileBytes("C:\\OUTSIDE\\B.DAT"), "outside");
         }},
        {"dangling_link",
         [] {
             // The directory that the link points into exists and just the file is missing.
             // Creating B.DAT through the link would therefore be possible, and the run has to
             // notice the link itself.
             fake::AddDirectory("C:\\OUTSIDE\\");
             fake::PutLink("C:\\SETUP\\B.DAT", "C:\\OUTSIDE\\NEW.DAT");
         },
         [] {
             EXPECT_TRUE(fake::HasLink("C:\\SETUP\\B.DAT"));
             EXPECT_FALSE(fake::HasFile("C:\\OUTSIDE\\NEW.DAT")) << "created through the link";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        c.fnPlace();
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "a"}, {"B.DAT", "b"}}, {Run()}));
        EXPECT_EQ(Install(), UNPACK_EXISTS);
        c.fnExpectUnchanged();
        EXPECT_FALSE(fake::HasFile("C:\\SETUP\\A.DAT"));
        EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE_NEW).empty()) << "a file was written first";
        EXPECT_TRUE(fake::SystemLines().empty()) << "a command line ran";
        // The name is printed as the directory holds it, b.dat in the second row, behind the
        // target's own path. The package spells it B.DAT, so the text has to come from the
        // directory listing.
        EXPECT_EQ(fake::Stderr(), "\"C:\\SETUP\\" + std::string(c.szSpelling) + "\" already exists; nothing was extracted\n");
        FinishRow();
    }
}

TEST_F(ExtractTest, TargetIsReadOnceWhateverTheNumberOfFiles)
{
    std::vector<CarriedFile> files;
    // With 300 files, any lookup made per file would show in the counts below as hundreds of calls
    // instead of one.
    for (int i = 0; i < 300; ++i)
        files.push_back({"F" + std::to_string(i) + ".DAT", std::to_string(i)});
    fake::PutFile(kPackage, BuildPackage(StubBytes(100), files, {Run()}));
    EXPECT_EQ(Install(), UNPACK_DONE);
    EXPECT_EQ(fake::DirectoryReads(kTarget), 1);
    EXPECT_EQ(fake::CallCount(fake::OP_FINDEXISTING), 1);
    // One existence test per level of the target ("SETUP"), none per file.
    EXPECT_EQ(fake::CallCount(fake::OP_EXISTS), 1);
    // Shows that all 300 files were really created, so the low counts above do not come from an
    // install that stopped early.
    EXPECT_EQ(fake::OpenedPaths(plat::OPEN_CREATE_NEW).size(), files.size());
}

TEST_F(ExtractTest, CommandsChangingDriveOrDirectoryDoNotMoveTheTarget)
{
    const struct {
        const char* szName;
        std::string sTarget;
        std::string sTargetDir;  // where the files land and are removed from
        std::string sCd;         // the first command
    } cases[] = {
        {"default_target_and_cd_into_a_subdirectory", ".\\", "A:\\INST\\", "CD SUB"},
        {"relative_target_and_cd_up", "SUB\\", "A:\\INST\\SUB\\", "CD .."},
        {"drive_target_and_cd_on_that_drive", "C:\\SETUP\\", "C:\\SETUP\\", "CD \\OTHER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::AddDirectory("C:\\OTHER\\");
        fake::AddDirectory("A:\\INST\\SUB\\");
        ASSERT_TRUE(fake::ChangeDirectory("A:\\INST\\"));
        // The user's files of the same names where a CD would lead.
        for (const std::string& sDir : {std::string("A:\\INST\\SUB\\"), std::string("A:\\"),
                                        std::string("C:\\OTHER\\"), std::string("A:\\INST\\")}) {
            // The target directory itself must stay free of README.TXT, or the install would stop
            // with UNPACK_EXISTS before the first command.
            if (sDir != c.sTargetDir)
                fake::PutFile(sDir + "README.TXT", "user's " + sDir);
        }
        // The needed file lies in each directory of A: that the commands could make current, with
        // the same text, so the check of the copy does not depend on which of them served as the
        // source.
        fake::PutFile("A:\\INST\\SUB\\NEED.DAT", "needed");
        fake::PutFile("A:\\INST\\NEED.DAT", "needed");
        fake::PutFile("A:\\NEED.DAT", "needed");
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"README.TXT", "carried"}},
                                             {CommandRecord("", "", c.sCd), CommandRecord("D", "NEED.DAT", "RUN")}));
        m_watched = {c.sTargetDir + "README.TXT"};
        EXPECT_EQ(Install(c.sTarget), UNPACK_DONE) << fake::Stderr();
        EXPECT_EQ(m_atRun[c.sTargetDir + "README.TXT"], "carried");
        EXPECT_FALSE(fake::HasFile(c.sTargetDir + "README.TXT")) << "the carried file was left";
        for (const std::string& sDir : {std::string("A:\\INST\\SUB\\"), std::string("A:\\"),
                                        std::string("C:\\OTHER\\"), std::string("A:\\INST\\")}) {
            // Every README.TXT carries the name of its own directory, so this check also catches
            // one file written over another, not just a missing one.
            if (sDir != c.sTargetDir) {
                EXPECT_EQ(fake::FileBytes(sDir + "README.TXT"), "user's " + sDir);
            }
        }
        EXPECT_EQ(fake::FileBytes(c.sTargetDir + "NEED.DAT"), "needed") << "the copy went elsewhere";
        FinishRow();
    }
}

// The check for existing entries concerns what was there before the run, so a file that the run
// itself has just written does not stop it. The second spelling, "a.dat", shows that names are
// compared without regard to case.
TEST_F(ExtractTest, NameCarriedTwiceIsWrittenTwiceTheLaterReplacingTheEarlier)
{
    for (const char* szSecond : {"A.DAT", "a.dat"}) {
        SCOPED_TRACE(szSecond);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage,
                      BuildPackage(StubBytes(100), {{"A.DAT", "first"}, {"B.DAT", "b"}, {szSecond, "second"}}, {Run()}));
        m_watched = {"C:\\SETUP\\A.DAT"};
        EXPECT_EQ(Install(), UNPACK_DONE);
        EXPECT_EQ(m_atRun["C:\\SETUP\\A.DAT"], "second");
        // Three creations for two distinct names. The second A.DAT is opened in the create-new
        // mode as well, which needs the first one to be out of the way by then.
        EXPECT_EQ(fake::OpenedPaths(plat::OPEN_CREATE_NEW).size(), 3u);
        EXPECT_FALSE(fake::HasFile("C:\\SETUP\\A.DAT"));
        // The name stands in two records but there is one file to remove, and the clean-up must
        // not complain about the second.
        EXPECT_EQ(fake::Stderr(), "");
        FinishRow();
    }
}

// What is removed follows from the package's file records, not from what is found in the target.
// NEED.DAT was copied there by the run itself and still stays, because it comes from a command's
// list and not from a file record.
TEST_F(ExtractTest, CleanUpRemovesOnlyExtractedFiles)
{
    fake::PutFile("NEED.DAT", "needed");                     // copied by the runner
    fake::PutFile("C:\\SETUP\\KEEP.TXT", "was there");       // the user's
    fake::OnSystem([](const std::string& sLine) {
        if (sLine == "RUN")
            fake::PutFile("C:\\SETUP\\LOG.TXT", "made by the command");
    });
    fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "aaa"}}, {CommandRecord("D1", "NEED.DAT", "RUN")}));
    EXPECT_EQ(Install(), UNPACK_DONE);
    EXPECT_FALSE(fake::HasFile("C:\\SETUP\\A.DAT"));
    // HasFile comes first, so the contents are asked for only when the copy is there.
    EXPECT_TRUE(fake::HasFile("C:\\SETUP\\NEED.DAT") && fake::FileBytes("C:\\SETUP\\NEED.DAT") == "needed");
    EXPECT_TRUE(fake::HasFile("C:\\SETUP\\KEEP.TXT"));
    EXPECT_TRUE(fake::HasFile("C:\\SETUP\\LOG.TXT"));
    EXPECT_TRUE(fake::HasFile("NEED.DAT"));
}

TEST_F(ExtractTest, CarriedFileRemovedByACommandIsNoFailure)
{
    fake::OnSystem([](const std::string& sLine) {
        if (sLine == "RUN")
            fake::DeleteFile("C:\\SETUP\\A.DAT");
    });
    fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "aaa"}, {"B.DAT", "b"}}, {Run()}));
    EXPECT_EQ(Install(), UNPACK_DONE);
    // The clean-up must go on past the A.DAT it can't find and still remove the file that follows
    // it.
    EXPECT_FALSE(fake::HasFile("C:\\SETUP\\B.DAT"));
    EXPECT_EQ(fake::Stderr(), "");
}

TEST_F(ExtractTest, AcceptsWhatAnyWriterMayLeaveInRecords)
{
    // Bytes behind the NULs and the file type carry no meaning.
    FILEHEADER fh = FileRecord("A.DAT", 3, static_cast<FileType>(0x1234));
    // "A.DAT" and its NUL take bytes 0 to 5, so the filling starts at 6. The lines below do the
    // same for the command record: from 1 in the two empty fields and from 4 behind "RUN".
    std::memset(fh.szFileName + 6, 0xEE, sizeof fh.szFileName - 6);
    MYEXEDATA med = CommandRecord("", "", "RUN");
    std::memset(med.szDiskName + 1, 'd', sizeof med.szDiskName - 1);
    std::memset(med.szNeedFiles + 1, 'n', sizeof med.szNeedFiles - 1);
    std::memset(med.szCommand + 4, 'c', sizeof med.szCommand - 4);
    fake::PutFile(kPackage, PackageBytes(StubBytes(100), {fh}, {med}, "aaa"));
    m_watched = {"C:\\SETUP\\A.DAT"};
    EXPECT_EQ(Install(), UNPACK_DONE);
    EXPECT_EQ(m_atRun["C:\\SETUP\\A.DAT"], "aaa");
    // Had bytes behind a NUL been read, the command would run on into the letters c, and the disk
    // and file fields would no longer count as empty.
    EXPECT_EQ(fake::SystemLines(), (std::vector<std::string>{"cls", "C:", "RUN", "A:", "cls"}));
}

// The accepted side of a limit whose refused side is in the table of invalid packages: with a stub
// of 32149, one byte more, the tables end at 32769 and the package is refused.
TEST_F(ExtractTest, PayloadStartExactlyAtTheLimit)
{
    // 32768 - 25 - 19 - 576: the head fills the first chunk exactly.
    fake::PutFile(kPackage, BuildPackage(StubBytes(32148), {{"A.DAT", Pattern(40000, 9)}}, {Run()}));
    m_watched = {"C:\\SETUP\\A.DAT"};
    EXPECT_EQ(Install(), UNPACK_DONE);
    EXPECT_TRUE(m_atRun["C:\\SETUP\\A.DAT"] == Pattern(40000, 9));
}

// ---- Invalid packages ----

MYEXEDATA WithoutNul(MYEXEDATA med, char* (*fnField)(MYEXEDATA&), size_t nWidth)
{
    // Fills the whole width of the field, so no NUL is left in it. The record is passed by value
    // and fnField points into that copy, so the caller's record stays valid for the next row.
    std::memset(fnField(med), 'x', nWidth);
    return med;
}

// Every row must be refused from the package's own bytes, before the target is touched. Most rows
// spoil a single thing in an otherwise valid package, so that a refusal can be put down to the
// rule the row is named after.
TEST_F(ExtractTest, InvalidPackagesAreRefusedBeforeAnythingIsDone)
{
    const std::string sStub = StubBytes(100);
    // A head of 739 bytes and a payload of 3 + 4, 746 in all. Cutting 1 byte leaves the last file
    // short, cutting 7 leaves the head alone, and the cut at 133 falls inside the head.
    const std::string sGood = BuildPackage(sStub, {{"A.DAT", "aaa"}, {"B.DAT", "bbbb"}}, {Run()});
    FILEHEADER fhNoNul = FileRecord("", 3);
    std::memset(fhNoNul.szFileName, 'N', sizeof fhNoNul.szFileName);
    const MYEXEDATA med = CommandRecord("D", "N.DAT", "RUN");
    // The doubtful name sits in the second record, behind a valid one, and the sizes match the 7
    // payload bytes. An extractor that checked names as it went would already have written A.DAT.
    auto Bad = [&](const std::string& sName) {
        return PackageBytes(sStub, {FileRecord("A.DAT", 3), FileRecord(sName, 4)}, {med}, "aaabbbb");
    };
    // The doubtful list belongs to the second command, so the lists of all commands must be
    // checked before the first is run.
    auto BadNeed = [&](const std::string& sList) {
        return PackageBytes(sStub, {FileRecord("A.DAT", 3)}, {med, CommandRecord("D", sList, "RUN")}, "aaa");
    };
    const struct {
        const char* szName;
        std::string sPackage;
    } cases[] = {
        {"empty_file", ""},
        {"no_marker", StubBytes(5000)},
        {"marker_at_the_first_byte", BuildPackage("", {{"A.DAT", "aaa"}}, {Run()})},
        {"payload_one_byte_short", sGood.substr(0, sGood.size() - 1)},
        {"payload_missing", sGood.substr(0, sGood.size() - 7)},
        {"file_table_cut_short", sGood.substr(0, 100 + 23 + 10)},
        {"payload_start_past_the_first_chunk",
         BuildPackage(StubBytes(32770), {{"A.DAT", "aaa"}}, {Run()})},
        {"tables_one_byte_past_the_first_chunk",
         BuildPackage(StubBytes(32148 + 1), {{"A.DAT", "aaa"}}, {Run()})},
        {"name_dot_dot", Bad("..")},
        {"name_dot", Bad(".")},
        {"name_with_backslash", Bad("..\\AUTOEXEC.BAT")},
        {"name_with_slash", Bad("SUB/B.DAT")},
        {"name_with_drive", Bad("C:B.DAT")},
        {"name_with_a_control_byte", Bad("A\x01.DAT")},
        {"name_with_a_line_feed", Bad("A\n.DAT")},
        {"name_with_del", Bad("A\x7f.DAT")},
        {"name_with_a_star", Bad("*.DAT")},
        {"name_with_a_question_mark", Bad("B?.DAT")},
        {"device_name", Bad("NUL")},
        {"device_name_in_lower_case_with_extension", Bad("con.txt")},
        {"device_name_with_dollar", Bad("CLOCK$")},
        {"device_name_with_blanks_before_the_dot", Bad("AUX  .DAT")},
        {"numbered_device", Bad("COM1.DAT")},
        {"last_printer", Bad("LPT3")},
        {"empty_name_of_a_record_with_bytes", Bad("")},
        {"needed_file_above_the_target", BadNeed("..\\X.DAT")},
        {"needed_file_in_a_subdirectory_after_an_empty_item", BadNeed("A.DAT,,SUB\\B.DAT")},
        {"needed_file_on_a_drive", BadNeed("C:X.DAT")},
        {"needed_device", BadNeed("A.DAT,PRN")},
        {"needed_wildcard", BadNeed("*.*")},
        {"needed_name_with_a_tab", BadNeed("A\tB.DAT")},
        {"needed_name_longer_than_a_carried_one", BadNeed("A.DAT,ABCDEFGHI.DAT")},
        {"name_without_nul",
         PackageBytes(sStub, {FileRecord("A.DAT", 3), fhNoNul}, {med}, "aaabbb")},
        {"disk_names_without_nul",
         PackageBytes(sStub, {FileRecord("A.DAT", 3)},
                      {WithoutNul(med, [](MYEXEDATA& m) { return m.szDiskName; }, DISK_NAME_SIZE)}, "aaa")},
        {"needed_files_without_nul",
         PackageBytes(sStub, {FileRecord("A.DAT", 3)},
                      {WithoutNul(med, [](MYEXEDATA& m) { return m.szNeedFiles; }, NEED_FILES_SIZE)}, "aaa")},
        {"command_without_nul",
         PackageBytes(sStub, {FileRecord("A.DAT", 3)},
                      {WithoutNul(med, [](MYEXEDATA& m) { return m.szCommand; }, COMMAND_SIZE)}, "aaa")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, c.sPackage);
        // Taken with the package already in place, so it must still be there afterwards too.
        const std::vector<std::string> before = fake::FileNames();
        EXPECT_EQ(Install(), UNPACK_BAD_PACKAGE);
        EXPECT_EQ(fake::FileNames(), before) << "files were created or removed";
        EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE).empty());
        EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE_NEW).empty());
        // The list holds the target that Prepare made and nothing else; the root that Prepare also
        // adds does not appear in it.
        EXPECT_TRUE(fake::Directories() == std::vector<std::string>{"C:\\SETUP\\"}) << "a directory was made";
        EXPECT_TRUE(fake::SystemLines().empty()) << "a command line ran";
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        EXPECT_NE(fake::Stderr().find("is not a valid package"), std::string::npos) << fake::Stderr();
        EXPECT_EQ(fake::Stdout(), "");
        FinishRow();
    }
}

TEST_F(ExtractTest, NamesCloseToTheRefusedOnesInstall)
{
    // Not a path part, control byte, wildcard or device: these are names.
    const struct {
        // The counterparts of refused rows: COM1 and LPT3 are refused, COM5 and LPT4 are not;
        // "con.txt" is refused for the part before the dot, while A.CON has the device name behind
        // it. The bytes \x8e and \x99 are above the control range and must pass even where char is
        // signed.
        const char* szName;
        std::string sFile;
        std::string sNeed;
    } cases[] = {
        {"device_name_as_part_of_a_name", "CONFIG.SYS", "NULL.DAT"},
        {"device_number_out_of_range", "COM5", "LPT4.DAT"},
        {"device_name_as_extension", "A.CON", "B.NUL"},
        {"blank_inside", "A B.DAT", "C D.DAT"},
        {"byte_of_a_code_page", "\x8e.DAT", "\x99X.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(c.sNeed, "needed");
        // The commas around the name make an empty item on each side of it. They must be skipped,
        // neither refused nor taken for a file to copy.
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{c.sFile, "carried"}},
                                             {CommandRecord("D", "," + c.sNeed + ",", "RUN")}));
        m_watched = {kTarget + c.sFile};
        EXPECT_EQ(Install(), UNPACK_DONE) << fake::Stderr();
        EXPECT_EQ(m_atRun[kTarget + c.sFile], "carried");
        EXPECT_EQ(fake::FileBytes(kTarget + c.sNeed), "needed");
        FinishRow();
    }
}

// ---- Failures during extraction ----

struct FailureCase {
    const char* szName;
    // Called after the package is in place, right before the install.
    std::function<void()> fnFault;
    int nExit;
};

// Here the check of the target has passed and the creation itself fails, so files already written
// have to be removed. When C.DAT fails, that means A.DAT and B.DAT. When B.DAT turns up on its
// own, it is not the run's file and must be neither overwritten nor deleted.
TEST_F(ExtractTest, OutputThatCannotBeCreatedStopsBeforeAnyCommand)
{
    const struct {
        const char* szName;
        std::function<void()> fnFault;
        bool bTheirB;  // a B.DAT not made by the run is there at the end
    } cases[] = {
        {"file_appears_between_the_check_and_its_creation",
         [] {
             // The file is put there at the moment the run opens that path, after the target was
             // read. Only creating it in a mode that fails on an existing file can notice it.
             fake::OnOpen("C:\\NONE\\B.DAT", [](int) {
                 fake::PutFile("C:\\NONE\\B.DAT", "theirs");
                 return true;
             });
         },
         true},
        {"create_fails", [] { fake::FailOpen("C:\\NONE\\C.DAT"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::AddDirectory("C:\\NONE\\");
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "a"}, {"B.DAT", "b"}, {"C.DAT", "c"}},
                                             {Run()}));
        c.fnFault();
        EXPECT_EQ(UnpackFiles("C:\\NONE\\", kPackage), UNPACK_CANNOT_CREATE);
        EXPECT_TRUE(fake::SystemLines().empty()) << "a command line ran";
        EXPECT_FALSE(fake::HasFile("C:\\NONE\\A.DAT")) << "extracted file left behind";
        EXPECT_EQ(fake::HasFile("C:\\NONE\\B.DAT"), c.bTheirB);
        if (c.bTheirB) {
            EXPECT_EQ(fake::FileBytes("C:\\NONE\\B.DAT"), "theirs") << "their file was written or removed";
        }
        EXPECT_FALSE(fake::HasFile("C:\\NONE\\C.DAT"));
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        FinishRow();
    }
}

TEST_F(ExtractTest, ReadAndWriteFailuresWriteOnlyBytesRead)
{
    // Stub, fixed head bytes, one file record and one command record: the payload starts at 720,
    // its second chunk at 33488, and the last 14 bytes at 40706.
    const uint32_t ulStart = 100 + 25 + 19 + 576;
    const uint32_t ulSecond = ulStart + 32768;
    // The file's last 14 bytes are read as a footer before extraction; the
    // faults hit the payload's reads only.
    const uint32_t ulFooter = ulStart + 40000 - 14;
    // Returns a function that sets the rule later, because the rows are built before the package
    // exists. Reads that start from ulFrom up to the footer get nResult and all others their full
    // count, so the head still loads.
    auto Reads = [ulFooter](uint32_t ulFrom, int nResult) {
        return [=] {
            fake::SetReadRule(kPackage, [=](uint32_t ulPos, uint16_t n) {
                return ulPos >= ulFrom && ulPos < ulFooter ? nResult : n;
            });
        };
    };
    const FailureCase cases[] = {
        {"payload_read_fails", Reads(ulStart, -1), UNPACK_IO_ERROR},
        {"second_chunk_fails", Reads(ulSecond, -1), UNPACK_IO_ERROR},
        {"second_chunk_delivers_nothing", Reads(ulSecond, 0), UNPACK_IO_ERROR},
        {"disk_full", [] { fake::SetDiskSpace(1000); }, UNPACK_IO_ERROR},
        {"write_fails", [] { fake::FailCall(fake::OP_WRITE, 2); }, UNPACK_IO_ERROR},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", Pattern(40000, 4)}}, {Run()}));
        c.fnFault();
        EXPECT_EQ(Install(), c.nExit);
        // Payload bytes delivered: what reads from the payload start on returned.
        long lDelivered = 0;
        // A failed call has the result -1, which would lower the sums, so both count just positive
        // results.
        long lWritten = 0;
        for (const fake::IoCall& call : fake::IoLog()) {
            if (call.op == fake::OP_READ && call.sPath == kPackage && call.lPos >= static_cast<long>(ulStart))
                lDelivered += call.lResult > 0 ? call.lResult : 0;
            if (call.op == fake::OP_WRITE && call.sPath == "C:\\SETUP\\A.DAT")
                lWritten += call.lResult > 0 ? call.lResult : 0;
        }
        // An upper bound and not an equality: with a full disk or a failed write, bytes were read
        // that never reached the file.
        EXPECT_LE(lWritten, lDelivered) << "bytes that were not read were written";
        EXPECT_TRUE(unit::OpenedForWriting("C:\\SETUP\\A.DAT")) << "the output was not created before the failure";
        EXPECT_FALSE(fake::HasFile("C:\\SETUP\\A.DAT")) << "the incomplete output was not removed";
        EXPECT_EQ(std::count(fake::SystemLines().begin(), fake::SystemLines().end(), "RUN"), 0)
            << "the command ran after a failed extraction";
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
    }
}

TEST_F(ExtractTest, ShortPayloadReadsNeverGiveWrongContents)
{
    const uint32_t ulStart = 100 + 25 + 19 + 576;
    fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", Pattern(40000, 4)}, {"B.DAT", "bb"}}, {Run()}));
    // Each read starting at 720 or later gives 1000 bytes at a time, while the read of the head
    // from byte 0 is left whole. A short read is not a failure as long as it brings something; 0
    // and -1, in the test above, are.
    fake::SetReadRule(kPackage, [ulStart](uint32_t ulPos, uint16_t n) { return ulPos >= ulStart ? 1000 : n; });
    m_watched = {"C:\\SETUP\\A.DAT", "C:\\SETUP\\B.DAT"};
    // Short reads that go on deliver the whole payload.
    EXPECT_EQ(Install(), UNPACK_DONE);
    EXPECT_TRUE(m_atRun["C:\\SETUP\\A.DAT"] == Pattern(40000, 4)) << "contents differ";
    // B.DAT lies directly behind A.DAT in the payload, so it comes out wrong if the bytes of A.DAT
    // are miscounted.
    EXPECT_EQ(m_atRun["C:\\SETUP\\B.DAT"], "bb");
}

// MISSING.DAT is nowhere to be found, so the second command leads to the disk prompt, and no input
// was set up to answer it. The first command has run by then, and the clean-up is still due.
TEST_F(ExtractTest, InputEndingAtThePromptStopsAndCleansUp)
{
    fake::PutFile(kPackage, BuildPackage(StubBytes(100), {{"A.DAT", "aaa"}},
                                         {CommandRecord("", "", "FIRST"), CommandRecord("Disk 2", "MISSING.DAT", "SECOND")}));
    EXPECT_EQ(Install(), UNPACK_INPUT_ENDED);
    // The starting drive is restored as after a good install, but SECOND does not run and the
    // closing "cls" is left out.
    EXPECT_EQ(fake::SystemLines(), (std::vector<std::string>{"cls", "C:", "FIRST", "A:"}));
    EXPECT_EQ(fake::Stdout(), "Insert disk: Disk 2 and press Enter.\n");
    EXPECT_FALSE(fake::HasFile("C:\\SETUP\\A.DAT"));
    EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
}

// A first run without faults counts the allocations, then one run for each number lets just that
// one fail. The package has needed files and two commands, so allocations made for running
// commands are met as well as those for extracting.
TEST_F(ExtractTest, EachAllocationFailureIsReported)
{
    const std::vector<CarriedFile> files = {{"A.DAT", "aaa"}, {"B.DAT", "bb"}};
    const std::string sPackage =
        BuildPackage(StubBytes(100), files, {CommandRecord("D", "A.DAT,N.DAT", "RUN"), Run()});
    fake::PutFile("N.DAT", "n");
    fake::PutFile(kPackage, sPackage);
    ASSERT_EQ(Install(), UNPACK_DONE);
    const int nAllocations = fake::CallCount(fake::OP_MALLOC);
    // Without this check a count of 0 would skip the loop and the test would pass having tried
    // nothing.
    ASSERT_GT(nAllocations, 0);
    for (int n = 1; n <= nAllocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        fake::Reset();
        Prepare();
        fake::PutFile("N.DAT", "n");
        fake::PutFile(kPackage, sPackage);
        fake::FailCall(fake::OP_MALLOC, n);
        EXPECT_EQ(Install(), UNPACK_NO_MEMORY);
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        // Holds for each n, whether the failure comes before the first file is written or after
        // both are there.
        EXPECT_FALSE(fake::HasFile("C:\\SETUP\\A.DAT") || fake::HasFile("C:\\SETUP\\B.DAT"))
            << "extracted files left behind";
        FinishRow();
    }
}

}  // namespace
