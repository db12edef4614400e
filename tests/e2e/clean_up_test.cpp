// Where the clean-up removes what the run made: in the directory the run
// made it in, not under the path a command has since given to something
// else; and how the program ends when its output is a closed pipe.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

TEST(CleanUp, TargetMovedOrSwappedByACommand)
{
    struct Row {
        const char* szName;
        const char* szCommand;      // run by /bin/sh in the install directory (cls does nothing)
        const char* szUserDir;      // holds A.TXT and B.TXT of the user's afterwards
        const char* szMovedDir;     // where the run's files went: empty afterwards
    };
    const Row rows[] = {
        {"renamed_and_replaced", "mv T GONE && mkdir T && echo u>T/A.TXT && echo u>T/B.TXT", "T", "GONE"},
        {"swapped_for_a_link", "mv T GONE && ln -s OTHER T", "OTHER", "GONE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        std::string strInst = dir / "inst";
        MakeDir(strInst);
        MakeDir(strInst + "/T");
        MakeDir(strInst + "/OTHER");
        WriteFile(strInst + "/OTHER/A.TXT", "u\n");
        WriteFile(strInst + "/OTHER/B.TXT", "u\n");
        WriteFile(strInst + "/KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "a"}, {"B.TXT", "b"}}, {{"", "", row.szCommand}}));
        RunOptions opts;
        opts.strCwd = strInst;
        opts.args = {"-UT"};
        opts.env["COMSPEC"] = dir / "sh";
        WriteFile(dir / "sh", "#!/bin/sh\n[ \"$2\" = cls ] && exit 0\nexec /bin/sh -c \"$2\"\n");
        chmod((dir / "sh").c_str(), 0755);
        Result r = RunPack(opts);

        EXPECT_EQ(0, r.nStatus) << r.strErr;
        EXPECT_EQ("", r.strErr);
        std::string strUser = strInst + "/" + row.szUserDir;
        EXPECT_EQ(std::optional<std::string>("u\n"), ReadFile(strUser + "/A.TXT"));
        EXPECT_EQ(std::optional<std::string>("u\n"), ReadFile(strUser + "/B.TXT"));
        EXPECT_EQ(Lines{}, ListDir(strInst + "/" + row.szMovedDir));
    }
}

// Runs the pack program in strCwd with standard output a pipe whose reading
// end is closed, standard input /dev/null and standard error into strErrFile;
// the wait status.
int RunIntoClosedPipe(const std::string& strCwd, const Lines& args, const std::string& strErrFile)
{
    int anPipe[2];
    if (pipe(anPipe) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        ::close(anPipe[0]);
        int nErr = ::open(strErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int nIn = ::open("/dev/null", O_RDONLY);
        if (chdir(strCwd.c_str()) != 0 || nErr < 0 || nIn < 0)
            _exit(120);
        dup2(anPipe[1], 1);
        dup2(nErr, 2);
        dup2(nIn, 0);
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(PackExe()));
        for (const std::string& s : args)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execve(PackExe(), argv.data(), environ);
        _exit(121);
    }
    ::close(anPipe[0]);
    ::close(anPipe[1]);
    int nStatus = -1;
    waitpid(pid, &nStatus, 0);
    return nStatus;
}

TEST(CleanUp, PromptIntoAClosedPipeEndsAsABreak)
{
    TempDir dir;
    std::string strInst = dir / "inst";
    MakeDir(strInst);
    WriteFile(strInst + "/KORMIDEX.EXE",
              Package(PlaceholderStub(), {{"A.TXT", "a"}, {"B.TXT", Pattern(100000, 3)}},
                      {{"Disk 2", "DISK2.DAT", "true"}}));
    setenv("COMSPEC", "/bin/true", 1);
    int nStatus = RunIntoClosedPipe(strInst, {}, dir / "err");
    unsetenv("COMSPEC");

    ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by signal " << (WIFSIGNALED(nStatus) ? WTERMSIG(nStatus) : 0);
    EXPECT_EQ(11, WEXITSTATUS(nStatus));
    EXPECT_EQ(std::optional<std::string>("interrupted; the files extracted so far were removed\n"),
              ReadFile(dir / "err"));
    EXPECT_EQ(Lines{"KORMIDEX.EXE"}, ListDir(strInst));
}

}  // namespace
}  // namespace e2e
