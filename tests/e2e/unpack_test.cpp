// Unpack mode through the process: extraction, the interpreter lines in
// their order, the disk prompt and the clean-up. COMSPEC names a recording
// shell that logs every call and acts on "copy" and "make".
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

// A scratch directory with the recording shell and its log beside the
// install directory "inst", where the program runs.
struct InstallDir {
    // Declared before strInst and strLog, whose initializers use it.
    TempDir dir;
    std::string strInst = dir / "inst";
    std::string strShell;
    std::string strLog = dir / "log";

    InstallDir()
    {
        MakeDir(strInst);
        strShell = WriteRecordingShell(dir / "sh", strLog);
    }
    // Joins with a slash and checks nothing, so strName may hold several levels, such as
    // "Sub/A.TXT", or name something that does not exist yet.
    std::string operator/(const std::string& strName) const { return strInst + "/" + strName; }

    // Runs the program once with "inst" as its current directory. Without stdinBytes the run gets
    // no input, so a prompt meets the end of standard input at once; an empty string gives the
    // same end through an empty file.
    Result Install(const std::vector<std::string>& args,
                   std::optional<std::string> stdinBytes = std::nullopt,
                   bool bComspec = true) const
    {
        RunOptions opts;
        opts.strCwd = strInst;
        opts.args = args;
        if (bComspec)
            opts.env["COMSPEC"] = strShell;
        opts.stdinBytes = std::move(stdinBytes);
        return RunPack(opts);
    }
    Lines Log() const { return ReadLog(strLog); }
};

TEST(UnpackFlow, PackedFilesAreExtractedCommandsRunInOrderAndExtractedFilesRemoved)
{
    // A round trip: the program packs a directory first, and the package it wrote is then
    // installed elsewhere. The other tests here take their packages from the Package helper
    // instead, so this is the one that ties the two modes together.
    InstallDir inst;
    const std::string strSrc = inst.dir / "src";
    MakeDir(strSrc);
    const std::string strA = "alpha\r\n";
    // 70001 bytes exceed 65535, so a size or an offset cut to 16 bits on the way in or out would
    // show up in the byte comparison of BIG.OUT.
    const std::string strBig = Pattern(70001, 11);
    const std::string strNeed = "needed";
    WriteFile(strSrc + "/pack.exe", PlaceholderStub());
    WriteFile(strSrc + "/A.TXT", strA);
    WriteFile(strSrc + "/BIG.BIN", strBig);
    WriteFile(strSrc + "/EMPTY.TXT", "");
    // The commands name "Sub/..." in the host's own spelling because the recording shell carries
    // out "copy" on the host, where letter case counts. Command2 needs one file from outside the
    // package, NEED.DAT, and one that is already extracted, A.TXT; Command4 then copies NEED.DAT
    // out of the target to show that it got there.
    WriteFile(strSrc + "/SETUP.INI", CrLf({
                                         "[files]",
                                         "File1=A.TXT",
                                         "File2=BIG.BIN",
                                         "File3=EMPTY.TXT",
                                         "[Command1]",
                                         "CmdLine=copy Sub/A.TXT A.OUT",
                                         "[Command2]",
                                         "CmdDisk=Disk 1",
                                         "CmdNeedFiles=NEED.DAT,A.TXT",
                                         "CmdLine=copy Sub/BIG.BIN BIG.OUT",
                                         "[Command3]",
                                         "CmdLine=",
                                         "[Command4]",
                                         "CmdLine=copy Sub/NEED.DAT NEED.OUT",
                                     }));
    RunOptions pack;
    pack.strCwd = strSrc;
    pack.args = {"-PSETUP.INI"};
    ASSERT_EQ(0, RunPack(pack).nStatus);
    // If packing left no file, value_or("") writes an empty package, and the install below fails
    // its status check instead of running on something stale.
    WriteFile(inst / "KORMIDEX.EXE", ReadFile(strSrc + "/KORMIDEX.EXE").value_or(""));
    MakeDir(inst / "Sub");
    // The needed file lies in the current directory, so the program can copy it into Sub without
    // asking for a disk; the empty standard output checked below confirms that no prompt was
    // written.
    WriteFile(inst / "NEED.DAT", strNeed);

    // "-usub\" becomes SUB\, which reaches "Sub" through the case-insensitive lookup.
    Result r = inst.Install({"-usub\\"});

    ASSERT_FALSE(r.bTimedOut);
    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ("", r.strOut);
    EXPECT_EQ("", r.strErr);
    // An empty CmdLine starts the interpreter without arguments.
    EXPECT_EQ((Lines{"-c cls", "-c copy Sub/A.TXT A.OUT", "-c copy Sub/BIG.BIN BIG.OUT", "",
                     "-c copy Sub/NEED.DAT NEED.OUT", "-c cls"}),
              inst.Log());
    // The copies are the evidence that the files were whole in Sub while the commands ran, since
    // the originals are removed before the program ends.
    EXPECT_TRUE(SameBytes(strA, ReadFile(inst / "A.OUT").value_or("<missing>")));
    EXPECT_TRUE(SameBytes(strBig, ReadFile(inst / "BIG.OUT").value_or("<missing>")));
    EXPECT_EQ(strNeed, ReadFile(inst / "NEED.OUT").value_or("<missing>"));
    // The extracted files are gone; the needed file the runner copied stays;
    // a record of size 0 was never extracted.
    EXPECT_EQ((Lines{"NEED.DAT"}), ListDir(inst / "Sub"));
    EXPECT_EQ((Lines{"A.OUT", "BIG.OUT", "KORMIDEX.EXE", "NEED.DAT", "NEED.OUT", "Sub/"}),
              ListDir(inst.strInst));
}

TEST(UnpackFlow, TargetPathDecidesWhereFilesGoAndWhetherDrivesChange)
{
    struct Row {
        const char* szName;
        std::vector<std::string> args;
        std::vector<std::string> dirs;  // made in the install directory first
        std::string strLanding;         // host prefix under which A.TXT lands
        std::string strDrive;           // run before each command, "C:" after; "" for none
    };
    // In the last row "-UD:\SUB\" lands in the host directory "D:/SUB", and the log must read:
    // cls, D:, first copy, C:, D:, second copy, C:, cls. The "c:\" row has the same shape with C:
    // in both places, so the change of drive is not left out when the target drive and the entry
    // drive are the same.
    const std::vector<Row> rows = {
        {"no -U: the default .\\", {}, {}, "", ""},
        {"-U.\\ spelled out", {"-u.\\"}, {}, "", ""},
        {"-U alone: empty target path", {"-U"}, {}, "", ""},
        {"SUB\\ reaches sub in any case", {"-usub\\"}, {"sUb"}, "sUb/", ""},
        {"of two matches the first in byte order", {"-usub\\"}, {"sub", "Sub"}, "Sub/", ""},
        {"c:\\ is a directory named C: on the host", {"-uc:\\"}, {"C:"}, "C:/", "C:"},
        {"D:\\SUB\\: to D: and back to C:, the host's drive", {"-UD:\\SUB\\"},
         {"D:", "D:/SUB"}, "D:/SUB/", "D:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        // Parents have to come first in the row, as "D:" does before "D:/SUB".
        for (const std::string& strDir : row.dirs)
            MakeDir(inst / strDir);
        // The command copies from the expected landing place. SEEN1.TXT therefore appears with the
        // right bytes only if A.TXT was at exactly that path when the command ran.
        const std::string strSeen1 = "copy " + row.strLanding + "A.TXT SEEN1.TXT";
        const std::string strSeen2 = "copy " + row.strLanding + "B.TXT SEEN2.TXT";
        WriteFile(inst / "KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "file a"}, {"B.TXT", "file b"}},
                          {{"", "", strSeen1}, {"", "", strSeen2}}));

        Result r = inst.Install(row.args);

        EXPECT_EQ(0, r.nStatus);
        EXPECT_EQ("", r.strErr);
        Lines expected = {"-c cls"};
        for (const std::string& strCommand : {strSeen1, strSeen2}) {
            if (!row.strDrive.empty())
                expected.push_back("-c " + row.strDrive);  // the target drive
            expected.push_back("-c " + strCommand);
            if (!row.strDrive.empty())
                expected.push_back("-c C:");  // back to the entry drive, C on the host
        }
        expected.push_back("-c cls");
        EXPECT_EQ(expected, inst.Log());
        EXPECT_EQ("file a", ReadFile(inst / "SEEN1.TXT").value_or("<missing>"));
        EXPECT_EQ("file b", ReadFile(inst / "SEEN2.TXT").value_or("<missing>"));
        EXPECT_FALSE(Exists(inst / (row.strLanding + "A.TXT")));
        EXPECT_FALSE(Exists(inst / (row.strLanding + "B.TXT")));
    }
}

TEST(UnpackFlow, ExistingEntryUnderAnOutputNameIsStatus15AndNothingChanges)
{
    // Each row places something under the name of the second carried file
    // (the first one would be written first if the check came too late).
    struct Row {
        const char* szName;
        std::string strEntry;    // the name in the install directory
        std::string strLinkTo;   // a symbolic link to this ("" for none)
        bool bDirectory;
    };
    // The rows differ in what a careless check would miss: another letter case, a directory, and
    // links. A link counts as an existing entry whether or not its target exists.
    const Row rows[] = {
        {"file_of_the_same_name", "B.TXT", "", false},
        {"file_named_in_other_case", "b.txt", "", false},
        {"directory", "B.TXT", "", true},
        {"link_to_a_file_outside", "B.TXT", "OUTSIDE.TXT", false},
        {"dangling_link_to_outside", "B.TXT", "NEWFILE.TXT", false},
        {"link_in_other_case", "b.TXT", "OUTSIDE.TXT", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        const std::string strOutside = inst.dir / "OUTSIDE.TXT";
        WriteFile(strOutside, "the user's file outside");
        if (row.bDirectory) {
            MakeDir(inst / row.strEntry);
        } else if (!row.strLinkTo.empty()) {
            // Both ends are absolute, and the target lies in the scratch directory above "inst".
            // NEWFILE.TXT is never created by the test, which leaves that link dangling.
            ASSERT_EQ(0, symlink((inst.dir / row.strLinkTo).c_str(), (inst / row.strEntry).c_str()));
        } else {
            WriteFile(inst / row.strEntry, "the user's file");
        }
        WriteFile(inst / "KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "a"}, {"B.TXT", "b"}}, {{"", "", "make RAN.TXT"}}));
        // Taken after the package and the obstacle are in place. Equality afterwards shows that
        // A.TXT, whose own name is free, was not written before the clash on B.TXT was noticed.
        const Lines before = ListDir(inst.strInst);

        Result r = inst.Install({});

        EXPECT_EQ(15, r.nStatus);
        ExpectOneErrorLine(r, "already exists; nothing was extracted");
        // The line names what is there as the directory spells it.
        EXPECT_NE(r.strErr.find("/" + row.strEntry + "\" already exists"), std::string::npos) << r.strErr;
        EXPECT_TRUE(inst.Log().empty()) << "the interpreter ran";
        EXPECT_EQ(before, ListDir(inst.strInst));
        // The listing of "inst" cannot reveal a write that went through a link, so the file
        // outside is compared by its bytes, and the dangling target is checked for not having come
        // into being.
        EXPECT_EQ("the user's file outside", ReadFile(strOutside).value_or("<missing>"));
        EXPECT_FALSE(Exists(inst.dir / "NEWFILE.TXT")) << "written through a dangling link";
        // Only the plain-file rows have bytes of their own to compare: a directory has none, and
        // the links lead to the file checked above.
        if (!row.bDirectory && row.strLinkTo.empty()) {
            EXPECT_EQ("the user's file", ReadFile(inst / row.strEntry).value_or("<missing>"));
        }
    }
}

TEST(UnpackFlow, InterpreterThatCannotStartIsStatus12AndNothingLaterRuns)
{
    struct Row {
        const char* szName;
        // A function instead of a string because the paths exist only once the row's InstallDir
        // does; it may also prepare the file it names.
        std::function<std::optional<std::string>(const InstallDir&)> fnComspec;  // nullopt: unset
        std::vector<Command> commands;
        std::string strMentions;
        Lines log;               // what the interpreter recorded before it failed
        Lines left;              // the install directory afterwards, KORMIDEX.EXE aside
    };
    const std::vector<Command> kTwo = {{"", "", "make X.TXT"}, {"", "", "make Y.TXT"}};
    // In the first five rows not even the opening "cls" can start, so the log stays empty. In the
    // last row the shell works until "vanish" has made it disappear; the log then ends with that
    // line, and the start of the second command fails.
    const Row rows[] = {
        {"comspec_unset", [](const InstallDir&) { return std::nullopt; }, kTwo,
         "cannot start the command interpreter: COMSPEC is not set", {}, {}},
        {"comspec_empty", [](const InstallDir&) { return std::string(); }, kTwo,
         "COMSPEC is not set", {}, {}},
        {"comspec_names_no_file", [](const InstallDir& i) { return i.dir / "nosuch"; }, kTwo,
         "named by COMSPEC: it does not exist", {}, {}},
        {"comspec_not_executable",
         [](const InstallDir& i) {
             WriteFile(i.dir / "plain", "#!/bin/sh\nexit 0\n");
             chmod((i.dir / "plain").c_str(), 0644);
             return i.dir / "plain";
         },
         kTwo, "named by COMSPEC: it cannot be run", {}, {}},
        {"comspec_is_a_directory", [](const InstallDir& i) { return i.dir.Path(); }, kTwo,
         "named by COMSPEC: it cannot be run", {}, {}},
        {"interpreter_gone_after_a_command",
         [](const InstallDir& i) { return i.strShell; },
         {{"", "", "vanish"}, {"", "", "make Y.TXT"}},
         "named by COMSPEC: it does not exist", {"-c cls", "-c vanish"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        WriteFile(inst / "KORMIDEX.EXE", Package(PlaceholderStub(), {{"A.TXT", "a"}}, row.commands));
        // The options are built here and not through Install, which can pass on only the working
        // shell or nothing.
        RunOptions opts;
        opts.strCwd = inst.strInst;
        std::optional<std::string> comspec = row.fnComspec(inst);
        if (comspec)
            opts.env["COMSPEC"] = *comspec;

        Result r = RunPack(opts);

        EXPECT_EQ(12, r.nStatus);
        ExpectOneErrorLine(r, row.strMentions);
        EXPECT_NE(r.strErr.find("no further command was run"), std::string::npos) << r.strErr;
        EXPECT_EQ(row.log, inst.Log());
        Lines expected = row.left;
        // The package sorts first in the listing. As no row expects anything more, A.TXT must have
        // been removed despite the failure, and X.TXT and Y.TXT must not exist.
        expected.insert(expected.begin(), "KORMIDEX.EXE");
        EXPECT_EQ(expected, ListDir(inst.strInst)) << "an extracted file stayed or a later command ran";
    }
}

TEST(UnpackFlow, CommandThatRunsAndFailsDoesNotStopTheInstall)
{
    // The counterpart of the status 12 cases: an interpreter that starts and then reports failure
    // is no error of the installer. The next command still runs, the closing "cls" is still sent
    // and the status is 0.
    InstallDir inst;
    WriteFile(inst / "KORMIDEX.EXE",
              Package(PlaceholderStub(), {{"A.TXT", "a"}}, {{"", "", "fail"}, {"", "", "make X.TXT"}}));

    Result r = inst.Install({});

    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ("", r.strErr);
    EXPECT_EQ((Lines{"-c cls", "-c fail", "-c make X.TXT", "-c cls"}), inst.Log());
    EXPECT_EQ((Lines{"KORMIDEX.EXE", "X.TXT"}), ListDir(inst.strInst));
}

TEST(UnpackFlow, MissingLevelsOfTheTargetAreMadeAndRemovedWhenEmpty)
{
    struct Row {
        const char* szName;
        std::string strTarget;
        std::string strLanding;  // where the files land, under the install directory
        std::string strCommand;
        Lines left;              // the install directory afterwards
    };
    // The first two rows create NEW and NEW/DEEP and must lose both again. In the third the
    // command puts KEEP.TXT into NEW, so DEEP is empty and goes while NEW is not and stays. No row
    // makes the directories beforehand.
    const Row rows[] = {
        {"two_levels_without_final_separator", "-UNEW\\DEEP", "NEW/DEEP/", "copy NEW/DEEP/A.TXT SEEN.TXT",
         {"KORMIDEX.EXE", "SEEN.TXT"}},
        {"slash_separated", "-UNEW/DEEP/", "NEW/DEEP/", "copy NEW/DEEP/A.TXT SEEN.TXT",
         {"KORMIDEX.EXE", "SEEN.TXT"}},
        {"a_level_the_command_fills_stays", "-UNEW\\DEEP\\", "NEW/DEEP/", "make NEW/KEEP.TXT",
         {"KORMIDEX.EXE", "NEW/"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        WriteFile(inst / "KORMIDEX.EXE", Package(PlaceholderStub(), {{"A.TXT", "a"}}, {{"", "", row.strCommand}}));

        Result r = inst.Install({row.strTarget});

        EXPECT_EQ(0, r.nStatus) << r.strErr;
        EXPECT_EQ("", r.strErr);
        EXPECT_EQ(row.left, ListDir(inst.strInst));
        // rfind with position 0 is a test for the prefix "copy"; it tells the rows that leave
        // SEEN.TXT from the one that leaves KEEP.TXT.
        if (row.strCommand.rfind("copy", 0) == 0) {
            EXPECT_EQ("a", ReadFile(inst / "SEEN.TXT").value_or("<missing>"));
        } else {
            EXPECT_EQ((Lines{"KEEP.TXT"}), ListDir(inst / "NEW")) << "the emptied inner level stayed";
        }
    }
}

TEST(UnpackFlow, EmptyCommandTableStillClearsTheScreenTwice)
{
    InstallDir inst;
    WriteFile(inst / "KORMIDEX.EXE", Package(PlaceholderStub(), {{"A.TXT", "a"}}, {}));

    Result r = inst.Install({});

    EXPECT_EQ(0, r.nStatus);
    // The two screen clears belong to the start and the end of the install, not to any command, so
    // they follow each other directly here. A.TXT is still extracted and removed.
    EXPECT_EQ((Lines{"-c cls", "-c cls"}), inst.Log());
    EXPECT_EQ((Lines{"KORMIDEX.EXE"}), ListDir(inst.strInst));
}

const char kPromptDisk2[] = "Insert disk: Disk 2 and press Enter.\n";

TEST(UnpackPrompt, InputEndingAtThePromptStopsWithStatus4AndCleansUp)
{
    struct Row {
        const char* szName;
        std::optional<std::string> stdinBytes;
        int nPrompts;
    };
    // Each Enter answers one prompt, after which the file is looked for again. With "\n\n" the
    // first two prompts are answered and the third meets the end of the input, which makes three.
    const std::vector<Row> rows = {
        {"standard input from /dev/null", std::nullopt, 1},
        {"standard input from an empty file", std::string(), 1},
        {"two Enters, then the end: one prompt per attempt", std::string("\n\n"), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        MakeDir(inst / "SUB");
        WriteFile(inst / "HAVE.DAT", "have");
        // A.TXT is present once extracted, HAVE.DAT is copied from the current
        // directory, MISSING.DAT is asked for with the disk at its position.
        WriteFile(inst / "KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "a"}},
                          {{"", "", "make FIRST.TXT"},
                           {"Disk 1,Disk 2,Disk 3", "A.TXT,,HAVE.DAT,MISSING.DAT", "make SECOND.TXT"},
                           {"", "", "make THIRD.TXT"}}));

        Result r = inst.Install({"-USUB\\"}, row.stdinBytes);

        EXPECT_EQ(4, r.nStatus);
        std::string strPrompts;
        // Empty items are not counted: in "A.TXT,,HAVE.DAT,MISSING.DAT" the missing file is the
        // third, so each prompt names the third disk.
        for (int i = 0; i < row.nPrompts; ++i)
            strPrompts += "Insert disk: Disk 3 and press Enter.\n";
        EXPECT_EQ(strPrompts, r.strOut);
        EXPECT_EQ(1, CountLines(r.strErr)) << r.strErr;
        EXPECT_NE(std::string::npos, r.strErr.find("standard input ended")) << r.strErr;
        EXPECT_EQ((Lines{"-c cls", "-c make FIRST.TXT"}), inst.Log());
        // FIRST.TXT stays because its command had already run; SECOND.TXT and THIRD.TXT are absent
        // because the install stopped at the prompt.
        EXPECT_EQ((Lines{"FIRST.TXT", "HAVE.DAT", "KORMIDEX.EXE", "SUB/"}),
                  ListDir(inst.strInst));
        // The two kinds of file in the target are treated differently: A.TXT came from the package
        // and is removed, while the copy of HAVE.DAT stays.
        EXPECT_EQ((Lines{"HAVE.DAT"}), ListDir(inst / "SUB"));
    }
}

TEST(UnpackPrompt, PromptNamesTheDiskAtTheNeededFilesPosition)
{
    struct Row {
        const char* szName;
        std::string strNeed;
        std::string strDisks;
        std::string strPrompt;
    };
    // In the third row dropping the empty pieces makes GONE.DAT the second file and "Disk 2" the
    // second disk. In the fourth GONE.DAT is the fourth file, but only two disks are named, so the
    // last one is used. In the final row " HAVE.DAT" with its blank is a different name from
    // HAVE.DAT and is therefore missing.
    const std::vector<Row> rows = {
        {"first file, first disk", "GONE.DAT,HAVE.DAT", "Disk 1,Disk 2",
         "Insert disk: Disk 1 and press Enter.\n"},
        {"second file, second disk", "HAVE.DAT,GONE.DAT", "Disk 1,Disk 2,Disk 3", kPromptDisk2},
        {"empty pieces do not count", ",HAVE.DAT,,GONE.DAT,", ",,Disk 1,,Disk 2,Disk 3,",
         kPromptDisk2},
        {"fewer disk names: the last one serves", "HAVE.DAT,HAVE.DAT,HAVE.DAT,GONE.DAT",
         "Disk 1,Disk 2", kPromptDisk2},
        {"no disk names at all", "GONE.DAT", "", "Insert disk: (null) and press Enter.\n"},
        {"a blank behind a comma belongs to the name", "HAVE.DAT, HAVE.DAT",
         "Disk 1,Disk 2,Disk 3", kPromptDisk2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        MakeDir(inst / "SUB");
        WriteFile(inst / "HAVE.DAT", "have");
        WriteFile(inst / "KORMIDEX.EXE",
                  Package(PlaceholderStub(), {}, {{row.strDisks, row.strNeed, "make RAN.TXT"}}));

        // No input is given, so the first prompt is also the last. That keeps the expected output
        // to one line and ends the run with status 4 before the command.
        Result r = inst.Install({"-USUB\\"});

        EXPECT_EQ(4, r.nStatus);
        EXPECT_EQ(row.strPrompt, r.strOut);
        EXPECT_EQ((Lines{"-c cls"}), inst.Log());
        EXPECT_FALSE(Exists(inst / "RAN.TXT"));
    }
}

}  // namespace
}  // namespace e2e
