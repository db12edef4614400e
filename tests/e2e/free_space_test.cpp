// The free-space rule on a real file system: a small tmpfs mounted for the
// test (which needs root), with 4 KiB blocks, as the target directory.
// Without root or the mount the test skips; in CI, which runs as root, it
// fails instead.
#include "e2e_support.h"
#include "package_bytes.h"

#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/require.h"

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

// A tmpfs of 64 KiB mounted on the new directory strMount, unmounted on
// destruction.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& strMount) : m_strMount(strMount)
    {
        MakeDir(m_strMount);
        if (::mount("tmpfs", m_strMount.c_str(), "tmpfs", 0, "size=64k") == 0)
            m_bMounted = true;
        else
            m_strWhy = strerror(errno);
    }
    ~SmallDisk()
    {
        if (m_bMounted)
            ::umount(m_strMount.c_str());
    }
    bool Mounted() const { return m_bMounted; }
    const std::string& Why() const { return m_strWhy; }
    const std::string& Path() const { return m_strMount; }

private:
    std::string m_strMount;
    bool m_bMounted = false;
    std::string m_strWhy;
};

std::vector<Carried> OneByteFiles(int nCount)
{
    std::vector<Carried> files;
    for (int i = 0; i < nCount; ++i)
        files.push_back({"F" + std::to_string(i) + ".DAT", "x"});
    return files;
}

TEST(FreeSpace, FilesAndTheirEntriesRoundedToBlocksMustFitTheTarget)
{
    KORM_REQUIRE("root", geteuid() == 0 ? "" : "mounting a small tmpfs needs root");
    // 16 blocks of 4 KiB. Each file is rounded up to whole blocks; its 32-byte
    // entry is counted in the target directory, rounded up to blocks; a level
    // made takes a block of its own and an entry in the level above it.
    struct Row {
        const char* szName;
        const char* szTarget;
        std::vector<Carried> files;
        int nStatus;
        std::string strErr;  // the figures the one line must show
    };
    const std::vector<Row> rows = {
        {"one file leaving a block for its entry", "-Usmall/", {{"FULL.DAT", Pattern(61440, 3)}}, 0, ""},
        {"one file filling the disk leaves no block for its entry", "-Usmall/",
         {{"FULL.DAT", Pattern(65536, 3)}}, 14, "they need 69632 bytes, 65536 bytes are free"},
        {"one byte more than the disk", "-Usmall/", {{"OVER.DAT", Pattern(65537, 3)}}, 14,
         "they need 73728 bytes, 65536 bytes are free"},
        {"fifteen one-byte files and their entries take sixteen blocks", "-Usmall/", OneByteFiles(15), 0, ""},
        {"sixteen one-byte files do not fit with their entries", "-Usmall/", OneByteFiles(16), 14,
         "they need 69632 bytes, 65536 bytes are free"},
        {"a made level and its entry fit with fourteen files", "-Usmall/NEW/", OneByteFiles(14), 0, ""},
        {"a made level is not made when fifteen files do not fit", "-Usmall/NEW/", OneByteFiles(15), 14,
         "they need 69632 bytes, 65536 bytes are free"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        SmallDisk disk(dir / "small");
        KORM_REQUIRE("a tmpfs mount", disk.Mounted() ? "" : "cannot mount a tmpfs here: " + disk.Why());
        WriteFile(dir / "KORMIDEX.EXE", Package(PlaceholderStub(), row.files, {}));
        RunOptions opts;
        opts.strCwd = dir.Path();
        // Relative, as any "-P" in an absolute scratch path would choose pack mode.
        opts.args = {row.szTarget};
        opts.env["COMSPEC"] = WriteRecordingShell(dir / "sh", dir / "log");
        Result r = RunPack(opts);
        EXPECT_FALSE(r.bTimedOut);
        EXPECT_EQ(row.nStatus, r.nStatus) << r.strErr;
        if (row.nStatus == 0) {
            EXPECT_EQ("", r.strErr);
        } else {
            ExpectOneErrorLine(r, "not enough free space for the files under");
            EXPECT_NE(std::string::npos, r.strErr.find(row.strErr)) << r.strErr;
        }
        // Installed files and made levels are removed after the commands; a
        // refused install never wrote a file or made a level.
        EXPECT_EQ(Lines{}, ListDir(disk.Path()));
    }
}

}  // namespace
}  // namespace e2e
