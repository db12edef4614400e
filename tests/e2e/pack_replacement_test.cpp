// How pack mode replaces an earlier package: the new one is written beside
// it and renamed over it, so a link under the package's name is replaced
// rather than written through, and a pack that is interrupted leaves the
// earlier package as it was. Also: text from a package or a script that
// holds control bytes is shown with them escaped.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace e2e {
namespace {

// No pack run produces this text, so finding it again shows that the file was left alone.
const char kRelease[] = "a kept release that must stay as it was";

// Writes only A.TXT as a carried file; a test whose script names more must create them itself
// before it packs.
void WritePackDir(const TempDir& dir, const std::string& strScript)
{
    WriteFile(dir / "pack.exe", PlaceholderStub());
    WriteFile(dir / "SETUP.INI", strScript);
    WriteFile(dir / "A.TXT", "carried");
}

Result Pack(const TempDir& dir)
{
    RunOptions opts;
    opts.strCwd = dir.Path();
    opts.args = {"-PSETUP.INI"};
    return RunPack(opts);
}

TEST(PackReplacement, LinkUnderThePackageNameIsReplacedNotWrittenThrough)
{
    const std::string strScript = CrLf({"[files]", "f=A.TXT", "[Command1]", "CmdLine=echo"});
    TempDir clean;
    WritePackDir(clean, strScript);
    ASSERT_EQ(0, Pack(clean).nStatus);
    // The reference comes from a folder without an earlier package. Its fallback differs from the
    // empty one used in the comparison below, so two missing packages cannot pass as equal.
    const std::string strExpected = ReadFile(clean / "KORMIDEX.EXE").value_or("<missing>");

    for (bool bSymlink : {true, false}) {
        SCOPED_TRACE(bSymlink ? "symbolic link" : "hard link");
        TempDir dir;
        WritePackDir(dir, strScript);
        WriteFile(dir / "RELEASE.EXE", kRelease);
        // A symbolic link's relative target is resolved from the folder that holds the link, so
        // the bare name is enough there; link() needs the path of the existing file.
        if (bSymlink)
            ASSERT_EQ(0, symlink("RELEASE.EXE", (dir / "KORMIDEX.EXE").c_str()));
        else
            ASSERT_EQ(0, link((dir / "RELEASE.EXE").c_str(), (dir / "KORMIDEX.EXE").c_str()));

        Result r = Pack(dir);

        EXPECT_EQ(0, r.nStatus) << r.strErr;
        EXPECT_EQ("", r.strErr);
        EXPECT_EQ(kRelease, ReadFile(dir / "RELEASE.EXE").value_or("<missing>")) << "written through the link";
        struct stat st = {};
        // lstat looks at the name itself. stat would follow a symbolic link that was kept and
        // report the regular file behind it.
        ASSERT_EQ(0, lstat((dir / "KORMIDEX.EXE").c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was kept";
        // A hard link that was kept would count 2 here, for KORMIDEX.EXE and RELEASE.EXE.
        EXPECT_EQ(1u, st.st_nlink) << "the package shares its file with another name";
        EXPECT_TRUE(SameBytes(strExpected, ReadFile(dir / "KORMIDEX.EXE").value_or("")));
        // The full listing also shows that no KORMIDEX.$$$ stays behind after a successful run.
        EXPECT_EQ((std::vector<std::string>{"A.TXT", "KORMIDEX.EXE", "RELEASE.EXE", "SETUP.INI", "pack.exe"}),
                  ListDir(dir.Path()));
    }
}

// Waits until strPath exists; false after nTimeoutMs.
bool WaitForFile(const std::string& strPath, int nTimeoutMs)
{
    // Counts rounds instead of reading a clock. Each round sleeps 1,000,000 ns, or 1 ms, so 10000
    // rounds take about ten seconds or longer. With a timeout of 0 it returns false without
    // looking.
    for (int nWaited = 0; nWaited < nTimeoutMs; ++nWaited) {
        if (Exists(strPath))
            return true;
        struct timespec ts = {0, 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

TEST(PackReplacement, SignalWhileALargeFileIsCopiedKeepsTheOldPackage)
{
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(nSignal));
        TempDir dir;
        WritePackDir(dir, CrLf({"[files]", "f=A.TXT", "f=BIG.DAT"}));
        WriteFile(dir / "KORMIDEX.EXE", kRelease);
        // A sparse file: quick to make, and long enough to be copied for a while.
        int fd = ::open((dir / "BIG.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // 1536 << 20 is 1,610,612,736 bytes, just under 2 GiB. ftruncate sets the length without
        // writing the data.
        ASSERT_EQ(0, ftruncate(fd, 1536l << 20));
        ::close(fd);
        RunOptions opts;
        opts.strCwd = dir.Path();
        opts.args = {"-PSETUP.INI"};
        // Started as a Child because the test needs the process id while the program is still
        // running.
        Child child(opts, false);
        // The temporary name shows that the new package has been begun. A signal sent sooner would
        // not test that a half-written one is removed.
        ASSERT_TRUE(WaitForFile(dir / "KORMIDEX.$$$", 10000));
        ASSERT_EQ(0, kill(child.Pid(), nSignal));
        Result r = child.Finish(20000);

        ASSERT_FALSE(r.bTimedOut);
        EXPECT_EQ(0, r.nSignal) << "the program died of a signal";
        // All three signals must end in an ordinary exit with the same status, which needs the
        // program to catch them and clean up itself.
        EXPECT_EQ(11, r.nStatus);
        EXPECT_EQ("interrupted; no package was written\n", r.strErr);
        EXPECT_EQ(kRelease, ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>"));
        EXPECT_EQ((std::vector<std::string>{"A.TXT", "BIG.DAT", "KORMIDEX.EXE", "SETUP.INI", "pack.exe"}),
                  ListDir(dir.Path()))
            << "the new package was left";
    }
}

// The temporary file must be created anew, never opened over an existing one. The refusal must
// also not delete the file it found, as the cleanup after an interruption does with the program's
// own.
TEST(PackReplacement, TakenTemporaryNameIsLeftAlone)
{
    TempDir dir;
    WritePackDir(dir, CrLf({"[files]", "f=A.TXT"}));
    WriteFile(dir / "KORMIDEX.EXE", kRelease);
    WriteFile(dir / "KORMIDEX.$$$", "a user's file");

    Result r = Pack(dir);

    EXPECT_EQ(6, r.nStatus);
    ExpectOneErrorLine(r, "cannot create \"KORMIDEX.$$$\" anew; no package was written");
    EXPECT_EQ("a user's file", ReadFile(dir / "KORMIDEX.$$$").value_or("<missing>"));
    EXPECT_EQ(kRelease, ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>"));
}

TEST(PackReplacement, ControlBytesFromAPackageAreShownEscaped)
{
    // The literal is split because a hex escape takes in every hex digit that follows: \x07Disk
    // would be read as \x07D and then "isk".
    const std::string strLabel = "\x1B[2J\x07" "Disk\r\n2";
    const std::string strShown = "<1B>[2J<07>Disk<0D><0A>2";
    TempDir dir;
    // Built directly, since a script line ends at its line break and could not carry a label with
    // CR LF inside.
    WriteFile(dir / "KORMIDEX.EXE",
              Package(PlaceholderStub(), {{"A.TXT", "a"}},
                      {{strLabel, "NEED.DAT", "echo \x1B]0;title\x07\x7F"}}));
    RunOptions opts;
    opts.strCwd = dir.Path();
    opts.args = {"-L"};
    Result r = RunPack(opts);
    EXPECT_EQ(0, r.nStatus);
    // 7F is escaped like the bytes below 20h, while printable text such as ]0;title stays as it
    // is.
    EXPECT_EQ("file \"A.TXT\" 1 bytes\ncommand 1: disks \"" + strShown + "\" needs \"NEED.DAT\" runs \"echo <1B>]0;title<07><7F>\"\nchecksums: yes\n",
              r.strOut);

    // The prompt: the label as it is shown, then standard input ends.
    TempDir inst;
    // The new folder holds no NEED.DAT, which command 1 needs, so the program has to ask for the
    // disk.
    WriteFile(inst / "KORMIDEX.EXE", ReadFile(dir / "KORMIDEX.EXE").value_or(""));
    opts.strCwd = inst.Path();
    opts.args = {"-UT\\"};
    opts.env["COMSPEC"] = "/bin/true";
    r = RunPack(opts);
    EXPECT_EQ(4, r.nStatus) << r.strErr;
    EXPECT_EQ("Insert disk: " + strShown + " and press Enter.\n", r.strOut);
}

}  // namespace
}  // namespace e2e
