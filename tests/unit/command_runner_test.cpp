// Command runner: the order of interpreter lines, the drive changes, the
// needed files (present, copied, asked for), the disk prompt and the copy.
#include <algorithm>
#include <functional>

#include "package/transfer.h"
#include "platform/platform.h"
#include "test_support.h"
#include "unpack/command_runner.h"
#include "unpack/file_copy.h"
#include "unpack/unpack_result.h"

namespace {

using unit::CommandRecord;
using unit::FakeTest;
using unit::Pattern;

using Lines = std::vector<std::string>;

// Drives the command runner against a fake platform that records interpreter lines, output, key
// reads and file calls. For each command the runner first settles the needed files: one that is
// present is left alone, a missing one is copied from the current directory, and if that fails the
// user is asked for a disk until the file appears or input ends. Then it changes to the target's
// drive if the target names one, runs the line and changes back. The later tests call the parts
// directly: the disk prompt, the existence check and the chunked copy with its failures.
std::string Prompt(const std::string& sDisk)
{
    return "Insert disk: " + sDisk + " and press Enter.\n";
}

// The non-empty pieces of a comma-separated list, blanks kept.
std::vector<std::string> Pieces(const std::string& sList)
{
    std::vector<std::string> v;
    size_t nStart = 0;
    // For ",A.DAT," the first comma is at 0 and gives no piece, the second at 6 gives the five
    // characters from 1, and the last round starts at 7, the end, and adds nothing. An empty list
    // gives an empty vector.
    while (nStart <= sList.size()) {
        size_t nComma = sList.find(',', nStart);
        if (nComma == std::string::npos)
            nComma = sList.size();
        if (nComma > nStart)
            v.push_back(sList.substr(nStart, nComma - nStart));
        nStart = nComma + 1;
    }
    return v;
}

class CommandRunnerTest : public FakeTest {
protected:
    // Runs a command table the way the unpacker does and returns the runner's status. The texts
    // object holds the tables that the runner reads, so it has to outlive the call. The path
    // buffer has room for the target plus one file name, the size the runner needs to build the
    // path of a needed file.
    static int Execute(const std::string& sTarget, std::vector<MYEXEDATA> cmds)
    {
        unit::RunTexts texts(cmds);
        std::vector<char> path(sTarget.size() + FILE_NAME_SIZE);
        return ExecuteFile(sTarget.c_str(), sTarget.c_str(), path.data(), texts.Tables());
    }
};

// ---- Order of the interpreter lines ----

TEST_F(CommandRunnerTest, OrderOfLinesAndDriveChanges)
{
    // 74 characters long, to show that the drive is still taken from the front of a long path.
    const std::string sLong = "C:\\" + std::string(70, 'P') + "\\";
    // Only a target with a colon as its second character causes drive lines, and the one-character
    // target "X" must be handled without one. The line back names the drive that was current at
    // entry, where 0 is A: so entry drive 1 with target "C:\" gives "C:", "RUN1", "B:". Both lines
    // are sent even when target and entry drive are the same.
    const struct {
        const char* szName;
        std::string sTarget;
        int nDrive;
        int nCommands;
        Lines lines;
    } cases[] = {
        {"empty_table_clears_twice", "C:\\SETUP\\", 0, 0, {"cls", "cls"}},
        {"default_target_changes_no_drive", ".\\", 0, 2, {"cls", "RUN1", "RUN2", "cls"}},
        {"subdirectory_of_current_changes_no_drive", ".\\SUB\\", 0, 1, {"cls", "RUN1", "cls"}},
        {"empty_target_changes_no_drive", "", 0, 1, {"cls", "RUN1", "cls"}},
        {"relative_directory_changes_no_drive", "SUB\\", 0, 1, {"cls", "RUN1", "cls"}},
        {"parent_directory_changes_no_drive", "..\\", 0, 1, {"cls", "RUN1", "cls"}},
        {"one_character_target_changes_no_drive", "X", 0, 1, {"cls", "RUN1", "cls"}},
        {"drive_target_switches_around_each_command", "C:\\SETUP\\", 0, 2,
         {"cls", "C:", "RUN1", "A:", "C:", "RUN2", "A:", "cls"}},
        {"bare_drive_target", "D:", 0, 1, {"cls", "D:", "RUN1", "A:", "cls"}},
        {"entry_drive_other_than_a", "C:\\", 1, 1, {"cls", "C:", "RUN1", "B:", "cls"}},
        {"target_on_the_entry_drive", "C:\\", 2, 1, {"cls", "C:", "RUN1", "C:", "cls"}},
        {"long_target_path", sLong, 0, 1, {"cls", "C:", "RUN1", "A:", "cls"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        // The entry drive has to be set after the reset and before the run, because the runner
        // reads it at its start.
        fake::SetDrive(c.nDrive);
        std::vector<MYEXEDATA> cmds;
        for (int i = 1; i <= c.nCommands; ++i)
            cmds.push_back(CommandRecord("", "", "RUN" + std::to_string(i)));
        EXPECT_EQ(Execute(c.sTarget, cmds), UNPACK_DONE);
        EXPECT_EQ(fake::SystemLines(), c.lines);
        EXPECT_EQ(fake::Stdout(), "");
    }
}

TEST_F(CommandRunnerTest, EmptyCommandLineIsHandedOn)
{
    // An empty line is still a command and goes to the interpreter between the two screen
    // clearings.
    EXPECT_EQ(Execute(".\\", {CommandRecord("", "", "")}), UNPACK_DONE);
    EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "", "cls"}));
}

TEST_F(CommandRunnerTest, EntryDriveIsTakenOnce)
{
    // A command that changes the drive: the runner still returns to the entry drive.
    fake::OnSystem([](const std::string& sLine) {
        // Drive 3 is D. If the runner asked for the current drive again after this command, its
        // line back would be "D:" and not "A:".
        if (sLine == "RUN1")
            fake::SetDrive(3);
    });
    EXPECT_EQ(Execute("C:\\", {CommandRecord("", "", "RUN1"), CommandRecord("", "", "RUN2")}), UNPACK_DONE);
    EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "C:", "RUN1", "A:", "C:", "RUN2", "A:", "cls"}));
    EXPECT_EQ(fake::Drive(), 0);
}

TEST_F(CommandRunnerTest, DriveChangeOfACommandStandsUntilTheEndWithDefaultTarget)
{
    // No drive line between the commands; the entry drive is current again at the end.
    int nDriveAtRun2 = -1;
    // The drive is noted while RUN2 is being handled, since after the run the entry drive is
    // current again and the change could no longer be seen.
    fake::OnSystem([&](const std::string& sLine) {
        if (sLine == "RUN1")
            fake::SetDrive(3);
        if (sLine == "RUN2")
            nDriveAtRun2 = fake::Drive();
    });
    EXPECT_EQ(Execute(".\\", {CommandRecord("", "", "RUN1"), CommandRecord("", "", "RUN2")}), UNPACK_DONE);
    EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "RUN1", "RUN2", "cls"}));
    EXPECT_EQ(nDriveAtRun2, 3);
    // No "A:" line was sent, so the runner restores the entry drive by a direct call and not
    // through the interpreter.
    EXPECT_EQ(fake::Drive(), 0);
}

TEST_F(CommandRunnerTest, CommandThatRunsAndFailsDoesNotStopTheRun)
{
    // The interpreter ran each line; what the commands did is not looked at.
    fake::OnSystem([](const std::string& sLine) {
        if (sLine == "RUN1")
            fake::PutFile("ERRORLEVEL.TXT", "1");
    });
    EXPECT_EQ(Execute("C:\\", {CommandRecord("", "", "RUN1"), CommandRecord("", "", "RUN2")}), UNPACK_DONE);
    EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "C:", "RUN1", "A:", "C:", "RUN2", "A:", "cls"}));
    EXPECT_EQ(fake::Stderr(), "");
}

TEST_F(CommandRunnerTest, InterpreterThatDoesNotStartOrIsBrokenStopsTheRun)
{
    // In each row the failing line is also the last one expected. After a failed start or a break
    // the runner sends nothing more, not even the drive change back or the closing "cls".
    const struct {
        const char* szName;
        std::string sFailingLine;  // the line that gets nResult ("cls#N": the Nth "cls")
        int nResult;
        bool bComspecSet;
        int rc;
        // All lines handed to the interpreter, including the one that failed.
        Lines lines;
        std::string sMessage;      // part of the one line on stderr; "" for none
    } cases[] = {
        {"comspec_not_set_at_the_first_cls", "cls#1", plat::SYSTEM_NO_COMSPEC, false, UNPACK_NO_INTERPRETER,
         {"cls"}, "cannot start the command interpreter: COMSPEC is not set; no further command was run"},
        {"comspec_missing_at_the_drive_change", "C:", plat::SYSTEM_NOT_FOUND, true, UNPACK_NO_INTERPRETER,
         {"cls", "C:"}, "\"C:\\COMMAND.COM\" named by COMSPEC: it does not exist"},
        {"comspec_not_runnable_at_the_command", "RUN1", plat::SYSTEM_NOT_RUNNABLE, true,
         UNPACK_NO_INTERPRETER, {"cls", "C:", "RUN1"}, "named by COMSPEC: it cannot be run"},
        {"no_memory_at_the_drive_change_back", "A:", plat::SYSTEM_NO_MEMORY, true, UNPACK_NO_INTERPRETER,
         {"cls", "C:", "RUN1", "A:"}, "named by COMSPEC: not enough memory to start it"},
        {"other_start_failure_at_the_last_cls", "cls#2", plat::SYSTEM_FAILED, true, UNPACK_NO_INTERPRETER,
         {"cls", "C:", "RUN1", "A:", "C:", "RUN2", "A:", "cls"}, "named by COMSPEC: it could not be started"},
        {"command_ended_by_a_break", "RUN1", plat::SYSTEM_BROKEN, true, UNPACK_INTERRUPTED,
         {"cls", "C:", "RUN1"}, "interrupted; the files extracted so far were removed"},
        {"memory_kept_by_the_interpreter", "RUN1", plat::SYSTEM_MEMORY_LOST, true, UNPACK_NO_MEMORY,
         {"cls", "C:", "RUN1"}, "the command interpreter did not give the program's memory back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        if (!c.bComspecSet)
            fake::SetComspec(nullptr);
        int nSeen = 0;
        fake::SetSystemResult([&](const std::string& sLine) {
            // The screen is cleared with the same text at the start and at the end, so these lines
            // are numbered to tell them apart: "cls#1" is the opening one and "cls#2" the closing
            // one. Other lines are their own key; a repeated one such as "C:" fails at its first
            // use, which already ends the run.
            std::string sKey = sLine == "cls" ? "cls#" + std::to_string(++nSeen) : sLine;
            return sKey == c.sFailingLine ? c.nResult : plat::SYSTEM_RAN;
        });
        EXPECT_EQ(Execute("C:\\", {CommandRecord("", "", "RUN1"), CommandRecord("", "", "RUN2")}), c.rc);
        EXPECT_EQ(fake::SystemLines(), c.lines);
        if (c.sMessage.empty()) {
            EXPECT_EQ(fake::Stderr(), "");
        } else {
            // One failure gives exactly one line on stderr, and the row checks only the part of it
            // that names the cause.
            EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
            EXPECT_NE(fake::Stderr().find(c.sMessage), std::string::npos) << fake::Stderr();
        }
        if (c.sFailingLine == "C:") {
            EXPECT_EQ(fake::Drive(), 0) << "a drive change that did not start took effect";
        }
        FinishRow();
    }
}

// ---- Needed files ----

TEST_F(CommandRunnerTest, NeededFileIsCopiedFromTheCurrentDirectoryBeforeTheDriveChange)
{
    // The copy creates a file but not its directory, so the target has to exist beforehand.
    fake::AddDirectory("C:\\SETUP\\");
    fake::PutFile("NEED.DAT", "needed bytes");
    bool bPresentAtDriveChange = false;
    // The needed file is named without a path, so it is looked for in the current directory. Once
    // "C:" has been sent that would be another directory, which is why the copy must already be
    // there at this moment.
    fake::OnSystem([&](const std::string& sLine) {
        if (sLine == "C:")
            bPresentAtDriveChange = fake::HasFile("C:\\SETUP\\NEED.DAT");
    });
    EXPECT_EQ(Execute("C:\\SETUP\\", {CommandRecord("Disk 1", "NEED.DAT", "RUN")}), UNPACK_DONE);
    EXPECT_TRUE(bPresentAtDriveChange);
    EXPECT_EQ(fake::FileBytes("C:\\SETUP\\NEED.DAT"), "needed bytes");
    EXPECT_EQ(fake::Stdout(), "") << "prompted although the file could be copied";
    EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "C:", "RUN", "A:", "cls"}));
}

TEST_F(CommandRunnerTest, PresentNeededFileIsLeftAlone)
{
    fake::PutFile("C:\\SETUP\\NEED.DAT", "already there");
    fake::PutFile("NEED.DAT", "other");
    // The file in the target wins over a different one of the same name in the current directory,
    // so a command gets what the target already holds.
    EXPECT_EQ(Execute("C:\\SETUP\\", {CommandRecord("Disk 1", "NEED.DAT", "RUN")}), UNPACK_DONE);
    EXPECT_EQ(fake::FileBytes("C:\\SETUP\\NEED.DAT"), "already there");
    EXPECT_EQ(fake::Stdout(), "");
    EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE).empty());
}

TEST_F(CommandRunnerTest, EmptyNeededFileListsTouchNoFile)
{
    for (const char* szList : {"", ",", ",,,"}) {
        SCOPED_TRACE(std::string("list '") + szList + "'");
        fake::Reset();
        EXPECT_EQ(Execute("C:\\SETUP\\", {CommandRecord("Disk 1", szList, "RUN")}), UNPACK_DONE);
        // An empty piece must not be taken for a name, or the target directory's own path would be
        // opened as a file.
        EXPECT_TRUE(fake::OpenedPaths().empty());
        EXPECT_EQ(fake::Stdout(), "");
        EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "C:", "RUN", "A:", "cls"}));
    }
}

TEST_F(CommandRunnerTest, NeededFilesAreSettledPerCommand)
{
    // The first command makes the file the second one needs.
    fake::OnSystem([](const std::string& sLine) {
        // MADE.DAT does not exist until FIRST has run. If all lists were checked before the first
        // command, the user would be asked for a disk that is not needed.
        if (sLine == "FIRST")
            fake::PutFile("C:\\SETUP\\MADE.DAT", "made");
    });
    EXPECT_EQ(Execute("C:\\SETUP\\", {CommandRecord("", "", "FIRST"), CommandRecord("Disk 1", "MADE.DAT", "SECOND")}),
              UNPACK_DONE);
    EXPECT_EQ(fake::Stdout(), "");
    EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "C:", "FIRST", "A:", "C:", "SECOND", "A:", "cls"}));
}

TEST_F(CommandRunnerTest, LongTargetPathAndNameAreNotCut)
{
    // Target and name together make 74 + 12 = 86 characters, which a path buffer of a fixed 80
    // would cut.
    const std::string sTarget = "C:\\" + std::string(70, 'P') + "\\";
    fake::AddDirectory(sTarget);
    fake::PutFile("NEEDFILE.DAT", "n");
    EXPECT_EQ(Execute(sTarget, {CommandRecord("Disk 1", "NEEDFILE.DAT", "RUN")}), UNPACK_DONE);
    EXPECT_TRUE(fake::HasFile(sTarget + "NEEDFILE.DAT"));
    EXPECT_EQ(fake::Stdout(), "");
}

// Each getchar makes the first missing needed file appear in the current
// directory, as when the user inserts the disk the prompt named.
struct PromptCase {
    const char* szName;
    std::string sNeed;
    std::string sDisks;
    // Files that exist before the run and so cause no prompt.
    std::vector<std::string> present;
    std::vector<std::string> disks;  // named by the prompts, in order
};

// The position of a file in the needed list selects the disk, and files that are present count as
// well. With "A.DAT,B.DAT,C.DAT", disks "X,Y,Z" and B.DAT present, the prompts name X for position
// 0 and Z for position 2. A list with too few disks repeats its last name. Empty pieces take no
// position in either list, while blanks belong to the name: " B.DAT" is missing although "B.DAT"
// is there.
const PromptCase kPromptCases[] = {
    {"disk_at_the_files_position_or_the_last", "A.DAT,B.DAT,C.DAT", "Disk 1,Disk 2", {},
     {"Disk 1", "Disk 2", "Disk 2"}},
    {"present_files_not_asked_for", "A.DAT,B.DAT,C.DAT", "Disk 1,Disk 2", {"A.DAT"}, {"Disk 2", "Disk 2"}},
    {"walk_not_moved_by_a_prompt", "A.DAT,B.DAT,C.DAT", "X,Y,Z", {"B.DAT"}, {"X", "Z"}},
    {"empty_piece_in_needed_list_skipped", "A.DAT,,B.DAT", "D1,D2", {}, {"D1", "D2"}},
    {"leading_and_trailing_commas_skipped", ",A.DAT,", "D1,D2", {}, {"D1"}},
    {"empty_pieces_in_disk_list_skipped", "A.DAT,B.DAT", ",D1,,D2,", {}, {"D1", "D2"}},
    {"empty_disk_list_prints_null", "A.DAT,B.DAT", "", {}, {"(null)", "(null)"}},
    {"disk_list_of_commas_prints_null", "A.DAT", ",,", {}, {"(null)"}},
    {"blank_kept_in_disk_name", "A.DAT,B.DAT", "D1, D2", {}, {"D1", " D2"}},
    {"blank_kept_in_needed_name", "A.DAT, B.DAT", "D1,D2", {"A.DAT", "B.DAT"}, {"D2"}},
};

TEST_F(CommandRunnerTest, DiskPromptNamesTheDiskOfEachMissingFile)
{
    for (const PromptCase& c : kPromptCases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        for (const std::string& s : c.present)
            fake::PutFile(s, "present");
        // More key presses than any row has prompts, so that input never ends here.
        fake::SetStdin(std::string(20, '\n'));
        const std::vector<std::string> need = Pieces(c.sNeed);
        std::vector<std::string> presentAtRun;
        // Supplies one missing file per key press. The first missing file in list order is the one
        // being asked for, so each prompt is settled by a single key and the number of prompts
        // equals the number of missing files.
        fake::OnGetchar([&need](int) {
            for (const std::string& s : need)
                if (!fake::HasFile(s)) {
                    fake::PutFile(s, "from the disk");
                    return;
                }
        });
        // Presence is recorded when the command line arrives; a look after the run could not tell
        // whether the files were there in time.
        fake::OnSystem([&](const std::string& sLine) {
            if (sLine == "RUN")
                for (const std::string& s : need)
                    if (fake::HasFile(s))
                        presentAtRun.push_back(s);
        });
        EXPECT_EQ(Execute(".\\", {CommandRecord(c.sDisks, c.sNeed, "RUN")}), UNPACK_DONE);
        std::string sExpected;
        for (const std::string& s : c.disks)
            sExpected += Prompt(s);
        EXPECT_EQ(fake::Stdout(), sExpected);
        EXPECT_EQ(fake::CallCount(fake::OP_GETCHAR), static_cast<int>(c.disks.size())) << "not one getchar per prompt";
        EXPECT_EQ(presentAtRun, need) << "the command ran before every needed file was present";
        EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "RUN", "cls"}));
    }
}

TEST_F(CommandRunnerTest, RepeatedPromptsNameTheSameDisk)
{
    // Characters typed before Enter are taken by the following prompts.
    fake::PutFile("A.DAT", "a");
    // Each prompt takes one character, so "a", "b" and Enter answer three prompts. The file turns
    // up at the third, and the disk stays D2 throughout because B.DAT keeps position 1.
    fake::SetStdin("ab\n");
    fake::OnGetchar([](int nCall) {
        if (nCall == 3)
            fake::PutFile("B.DAT", "b");
    });
    EXPECT_EQ(Execute(".\\", {CommandRecord("D1,D2", "A.DAT,B.DAT", "RUN")}), UNPACK_DONE);
    EXPECT_EQ(fake::Stdout(), Prompt("D2") + Prompt("D2") + Prompt("D2"));
    EXPECT_EQ(fake::CallCount(fake::OP_GETCHAR), 3);
}

TEST_F(CommandRunnerTest, PromptComesBeforeTheWaitAndTheCommandAfterIt)
{
    fake::SetStdin("\n");
    fake::OnGetchar([](int) { fake::PutFile("A.DAT", "a"); });
    EXPECT_EQ(Execute(".\\", {CommandRecord("Disk 1", "A.DAT", "RUN")}), UNPACK_DONE);
    // The combined record is needed here, since the separate lists of lines, output and key reads
    // cannot show the order between them.
    EXPECT_EQ(fake::Transcript(),
              (Lines{"system:cls", "stdout:" + Prompt("Disk 1"), "getchar", "system:RUN", "system:cls"}));
}

TEST_F(CommandRunnerTest, FileThatCannotBeCopiedIsAskedFor)
{
    // The target directory is missing, so the copy cannot create the file.
    fake::PutFile("A.DAT", "a");
    fake::SetStdin("\n");
    // The key press puts the file straight into the target path. The retry checks there first, so
    // the run goes on although a copy would fail again.
    fake::OnGetchar([](int) { fake::PutFile("C:\\NONE\\A.DAT", "a"); });
    EXPECT_EQ(Execute("C:\\NONE\\", {CommandRecord("Disk 1", "A.DAT", "RUN")}), UNPACK_DONE);
    EXPECT_EQ(fake::Stdout(), Prompt("Disk 1"));
}

TEST_F(CommandRunnerTest, InputEndingAtThePromptStopsTheRun)
{
    // No input is set, so the first read at the prompt reports the end. Without a stop there the
    // runner would prompt for ever. The missing file is noticed before SECOND's drive change, so
    // the last line is "A:" from the end of FIRST; THIRD and the closing "cls" are not sent.
    const struct {
        const char* szName;
        std::string sTarget;
        Lines lines;
    } cases[] = {
        {"default_target", ".\\", {"cls", "FIRST"}},
        {"drive_target_returns_to_the_entry_drive", "C:\\SETUP\\", {"cls", "C:", "FIRST", "A:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::AddDirectory("C:\\SETUP\\");
        EXPECT_EQ(Execute(c.sTarget, {CommandRecord("", "", "FIRST"), CommandRecord("Disk 2", "MISSING.DAT", "SECOND"),
                                      CommandRecord("", "", "THIRD")}),
                  UNPACK_INPUT_ENDED);
        EXPECT_EQ(fake::SystemLines(), c.lines);
        EXPECT_EQ(fake::Stdout(), Prompt("Disk 2")) << "prompted again after the end of input";
        EXPECT_EQ(fake::Stderr(), "standard input ended at the disk prompt; no further command was run\n");
    }
}

TEST_F(CommandRunnerTest, CheckNeedFilesReturnsWhenPresentOrWhenInputEnds)
{
    unit::RunTexts texts({CommandRecord("D", "A.DAT", "")});
    // Two characters for ".\" plus one file name, the same rule by which Execute sizes its buffer.
    char szPath[2 + FILE_NAME_SIZE];
    fake::PutFile("A.DAT", "a");
    EXPECT_EQ(CheckNeedFiles(".\\", szPath, texts.Command(0)), UNPACK_DONE);
    // The reset takes A.DAT away again and leaves no input, so the same call now reaches the
    // prompt and its end.
    fake::Reset();
    EXPECT_EQ(CheckNeedFiles(".\\", szPath, texts.Command(0)), UNPACK_INPUT_ENDED);
    EXPECT_EQ(fake::Stdout(), Prompt("D"));
}

// The runner takes no block of the free store: between two commands the
// program holds nothing that the memory lent to a command would have to
// leave room for.
TEST_F(CommandRunnerTest, CopiesAndPromptsWithoutTheFreeStore)
{
    fake::AddDirectory("C:\\SETUP\\");
    fake::PutFile("A.DAT", "a");
    fake::SetStdin("\n");
    fake::OnGetchar([](int) { fake::PutFile("C:\\SETUP\\B.DAT", "b"); });
    // Every allocation from the first on would fail. The run must succeed all the same, and the
    // count at the end shows that none was even tried.
    fake::FailCall(fake::OP_MALLOC, 1, true);
    // A.DAT is copied without a prompt and B.DAT, at position 1, is asked for with "Disk 2", so
    // one run covers both ways of getting a file.
    const std::vector<MYEXEDATA> cmds = {CommandRecord("Disk 1,Disk 2", "A.DAT,B.DAT", "RUN"),
                                         CommandRecord("", "A.DAT", "SECOND")};
    EXPECT_EQ(Execute("C:\\SETUP\\", cmds), UNPACK_DONE);
    EXPECT_EQ(fake::Stdout(), Prompt("Disk 2"));
    EXPECT_EQ(fake::SystemLines(), (Lines{"cls", "C:", "RUN", "A:", "C:", "SECOND", "A:", "cls"}));
    EXPECT_EQ(fake::FileBytes("C:\\SETUP\\A.DAT"), "a");
    EXPECT_EQ(fake::CallCount(fake::OP_MALLOC), 0);
}

// ---- AskDisk ----

class AskDiskTest : public FakeTest {};

TEST_F(AskDiskTest, NamesTheDiskAtThePositionOrTheLast)
{
    const struct {
        const char* szName;
        const char* szList;
        // Position counted from 0. In ",,D1,,D2," position 1 is D2, because the empty pieces are
        // passed over, and position 5 in "D1,D2" falls back to the last name.
        uint16_t nNum;
        const char* szDisk;
    } cases[] = {
        {"first", "D1,D2", 0, "D1"},
        {"second", "D1,D2", 1, "D2"},
        {"past_the_end_gives_last", "D1,D2", 5, "D2"},
        {"single_name", "Only", 3, "Only"},
        {"empty_pieces_not_counted", ",,D1,,D2,", 1, "D2"},
        {"empty_list", "", 0, "(null)"},
        {"commas_only", ",,,", 2, "(null)"},
        {"blank_kept", "D1, D2", 1, " D2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        unit::RunTexts texts({CommandRecord(c.szList, "", "")});
        AskDisk(texts.Command(0), c.nNum);
        EXPECT_EQ(fake::Stdout(), Prompt(c.szDisk));
        FinishRow();
    }
}

// ---- FileExists ----

TEST_F(CommandRunnerTest, FileExistsOpensAndClosesAgain)
{
    fake::PutFile("A.DAT", "a");
    fake::PutFile("B.DAT", "b");
    // B.DAT stays in place but refuses to open, which separates existence from usability.
    fake::FailOpen("B.DAT");
    EXPECT_GE(FileExists("A.DAT"), 0);
    EXPECT_GE(FileExists(".\\a.dat"), 0);
    EXPECT_EQ(FileExists("NONE.DAT"), -1);
    EXPECT_EQ(FileExists("B.DAT"), -1) << "a file that does not open counts as missing";
    // The results of 0 or more above are therefore no handles for the caller to use or close.
    EXPECT_EQ(fake::OpenHandles(), 0);
}

// ---- MyCopyFile ----

TEST_F(CommandRunnerTest, CopyReadsInChunksOfTheBufferSize)
{
    // The copy goes by the length of the source and not by a final empty read: 70000 bytes are
    // read as 32768 + 32768 + 4464 with nothing after them, and an empty file is created without
    // any read.
    const struct {
        const char* szName;
        size_t nSize;
        std::vector<long> reads;
    } cases[] = {
        {"empty_source_needs_no_read", 0, {}},
        {"one_byte", 1, {1}},
        {"one_full_chunk", 32768, {32768}},
        {"one_byte_past_a_chunk", 32769, {32768, 1}},
        {"two_chunks_and_a_part", 70000, {32768, 32768, 4464}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::AddDirectory("C:\\T\\");
        const std::string sData = Pattern(c.nSize, 6);
        fake::PutFile("SRC.DAT", sData);
        EXPECT_EQ(MyCopyFile("SRC.DAT", "C:\\T\\DST.DAT"), COPY_DONE);
        EXPECT_TRUE(fake::FileBytes("C:\\T\\DST.DAT") == sData) << "copy differs";
        EXPECT_EQ(fake::ReadResults("SRC.DAT"), c.reads);
        FinishRow();
    }
}

TEST_F(CommandRunnerTest, CopyFailures)
{
    // 40000 bytes need two chunks, 32768 and 7232, so a fault can be placed in the first or in the
    // second.
    const std::string sData = Pattern(40000, 8);
    const struct {
        const char* szName;
        std::function<void()> fnFault;
        int rc;
        // Tells whether the copy got as far as creating its target. The unknown length has true
        // here, so the length is asked for only after the target has been created.
        bool bTargetCreated;
    } cases[] = {
        {"source_missing", [] { fake::DeleteFile("SRC.DAT"); }, COPY_NO_SOURCE, false},
        {"target_not_creatable", [] { fake::FailOpen("C:\\T\\DST.DAT"); }, COPY_NO_TARGET, false},
        {"read_delivers_nothing", [] { fake::CapReads("SRC.DAT", 0); }, COPY_READ_FAILED, true},
        {"second_chunk_fails",
         [] { fake::SetReadRule("SRC.DAT", [](uint32_t ulPos, uint16_t n) { return ulPos >= 32768 ? -1 : n; }); },
         COPY_READ_FAILED, true},
        {"source_length_unknown", [] { fake::FailCall(fake::OP_FILELENGTH, 1); }, COPY_READ_FAILED, true},
        {"disk_full", [] { fake::SetDiskSpace(10); }, COPY_WRITE_FAILED, true},
        {"disk_full_at_the_second_chunk", [] { fake::SetDiskSpace(32768); }, COPY_WRITE_FAILED, true},
        {"write_fails", [] { fake::FailCall(fake::OP_WRITE, 1); }, COPY_WRITE_FAILED, true},
        {"target_close_fails", [] { fake::FailCall(fake::OP_CLOSE, 2); }, COPY_WRITE_FAILED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::AddDirectory("C:\\T\\");
        fake::PutFile("SRC.DAT", sData);
        // The fault goes in after the reset and after the source has been stored, because it
        // removes that file or changes how later calls on it behave.
        c.fnFault();
        EXPECT_EQ(MyCopyFile("SRC.DAT", "C:\\T\\DST.DAT"), c.rc);
        // A target that was created and then removed looks the same at the end as one never
        // created, so the record of opened files has to tell them apart.
        EXPECT_EQ(unit::OpenedForWriting("C:\\T\\DST.DAT"), c.bTargetCreated)
            << "the target was created, or not, against the case";
        // The runner takes a file that opens as present, so a partial copy left behind would be
        // accepted at the next check and the command would run with it.
        EXPECT_FALSE(fake::HasFile("C:\\T\\DST.DAT")) << "an incomplete copy was left to pass for the file";
        // A chunk is written only after it was read, so there can be no more writes than reads,
        // whichever call fails.
        EXPECT_LE(fake::WriteResults("C:\\T\\DST.DAT").size(), fake::ReadResults("SRC.DAT").size());
        FinishRow();
    }
}

TEST_F(CommandRunnerTest, CopyNeverWritesOverOrThroughWhatIsThere)
{
    // Whatever already bears the target's name must make the creation fail, so the copy has to
    // create the file exclusively. A plain create would empty the existing file or follow the link
    // to another place.
    const struct {
        const char* szName;
        std::function<void()> fnPlace;
        std::function<void()> fnExpectUnchanged;
    } cases[] = {
        {"file", [] { fake::PutFile("C:\\T\\DST.DAT", "theirs"); },
         [] { EXPECT_EQ(fake::FileBytes("C:\\T\\DST.DAT"), "theirs"); }},
        {"directory", [] { fake::AddDirectory("C:\\T\\DST.DAT\\"); },
         [] { EXPECT_TRUE(fake::HasDirectory("C:\\T\\DST.DAT\\")); }},
        {"link_to_a_file_elsewhere",
         [] {
             fake::PutFile("C:\\ELSE\\KEEP.DAT", "kept");
             fake::PutLink("C:\\T\\DST.DAT", "C:\\ELSE\\KEEP.DAT");
         },
         [] {
             EXPECT_TRUE(fake::HasLink("C:\\T\\DST.DAT"));
             EXPECT_EQ(fake::FileBytes("C:\\ELSE\\KEEP.DAT"), "kept");
         }},
        {"dangling_link",
         [] {
             // The directory behind the link exists, so a create that followed the link would
             // succeed and leave NEW.DAT there.
             fake::AddDirectory("C:\\ELSE\\");
             fake::PutLink("C:\\T\\DST.DAT", "C:\\ELSE\\NEW.DAT");
         },
         [] {
             EXPECT_TRUE(fake::HasLink("C:\\T\\DST.DAT"));
             EXPECT_FALSE(fake::HasFile("C:\\ELSE\\NEW.DAT")) << "created through the link";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        fake::AddDirectory("C:\\T\\");
        fake::PutFile("SRC.DAT", "source");
        // The obstacle is placed after the target directory and the source are ready, so that it
        // alone can be the cause of the refusal.
        c.fnPlace();
        EXPECT_EQ(MyCopyFile("SRC.DAT", "C:\\T\\DST.DAT"), COPY_NO_TARGET);
        c.fnExpectUnchanged();
        // The refusal comes before any data is moved, so no write may be on record for the target.
        EXPECT_TRUE(fake::WriteResults("C:\\T\\DST.DAT").empty());
        FinishRow();
    }
}

}  // namespace
