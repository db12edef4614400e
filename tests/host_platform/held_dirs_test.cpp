// Held directories: removals reach the directory that was held, wherever it
// has been moved, and never pass through a link put in the way.
#include "host_test_support.h"

#include "platform/platform.h"

#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace host_test {
namespace {

using Tree_t = std::map<std::string, std::string>;

class HostHeldDirs : public TempDirTest {
protected:
    // Empties the scratch directory for the next row.
    void Clear() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_strDir))
            std::filesystem::remove_all(entry.path());
    }
};

// szPath with szBelow pointing at its part behind szHeld.
int RemoveIn(int nDir, const std::string& strHeld, const std::string& strBelow, bool bDirectory)
{
    std::string strPath = strHeld + strBelow;
    const char* szBelow = strPath.c_str() + strHeld.size();
    return bDirectory ? plat::rmdirin(nDir, strPath.c_str(), szBelow)
                      : plat::removein(nDir, strPath.c_str(), szBelow);
}

TEST_F(HostHeldDirs, RemovalsReachTheHeldDirectoryOnly)
{
    const struct {
        const char* szFault;
        std::vector<Entry> entries;
        const char* szBelow;
        bool bDirectory;
        int nResult;
        Tree_t expected;
    } aCases[] = {
        {"file not removed", {{"T/", ""}, {"T/A.TXT", "a"}}, "A.TXT", false, 0, {{"T/", "/"}}},
        {"missing file not told apart", {{"T/", ""}}, "A.TXT", false, plat::REMOVE_NOTHING_THERE, {{"T/", "/"}}},
        {"empty level not removed", {{"T/", ""}, {"T/NEW/", ""}, {"T/NEW/DEEP/", ""}}, "NEW/DEEP", true, 0,
         {{"T/", "/"}, {"T/NEW/", "/"}}},
        {"dot components not skipped", {{"T/", ""}, {"T/NEW/", ""}, {"T/NEW/DEEP/", ""}}, "NEW\\.\\DEEP", true, 0,
         {{"T/", "/"}, {"T/NEW/", "/"}}},
        {"full level not told apart", {{"T/", ""}, {"T/NEW/", ""}, {"T/NEW/X", "x"}}, "NEW", true,
         plat::REMOVE_NOT_EMPTY, {{"T/", "/"}, {"T/NEW/", "/"}, {"T/NEW/X", "x"}}},
        {"missing level not told apart", {{"T/", ""}}, "NEW/DEEP", true, plat::REMOVE_NOTHING_THERE, {{"T/", "/"}}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szFault);
        Clear();
        MakeTree(c.entries);
        int nDir = plat::holddir("T\\");
        ASSERT_GE(nDir, 0);
        EXPECT_EQ(RemoveIn(nDir, "T\\", c.szBelow, c.bDirectory), c.nResult);
        plat::releasedir(nDir);
        EXPECT_EQ(Tree(), c.expected);
    }
}

TEST_F(HostHeldDirs, MovedOrSwappedDirectoryKeepsTheRemovalsWhereTheyBelong)
{
    // The held T is renamed to GONE; a new T and a link T pointing at
    // OTHER take its path: same-named entries there must stay.
    for (bool bLink : {false, true}) {
        SCOPED_TRACE(bLink ? "link in place of the held directory" : "directory in place of the held one");
        Clear();
        MakeTree({{"T/", ""}, {"T/A.TXT", "run's"}, {"T/NEW/", ""}, {"OTHER/", ""}, {"OTHER/A.TXT", "user's"},
                  {"OTHER/NEW/", ""}});
        int nDir = plat::holddir("T");
        ASSERT_GE(nDir, 0);
        ASSERT_EQ(rename("T", "GONE"), 0);
        if (bLink)
            ASSERT_EQ(symlink("OTHER", "T"), 0);
        else
            MakeTree({{"T/", ""}, {"T/A.TXT", "user's"}, {"T/NEW/", ""}});

        EXPECT_EQ(RemoveIn(nDir, "T/", "A.TXT", false), 0);
        EXPECT_EQ(RemoveIn(nDir, "T/", "NEW", true), 0);
        plat::releasedir(nDir);
        Tree_t expected = {{"GONE/", "/"}, {"OTHER/", "/"}, {"OTHER/A.TXT", "user's"}, {"OTHER/NEW/", "/"}};
        if (bLink)
            expected["T"] = "-> OTHER";
        else
            expected.insert({{"T/", "/"}, {"T/A.TXT", "user's"}, {"T/NEW/", "/"}});
        EXPECT_EQ(Tree(), expected);
    }
}

TEST_F(HostHeldDirs, LinkInPlaceOfALevelIsNotFollowed)
{
    // NEW, a level below the held directory, became a link to a directory
    // holding an empty DEEP: removing NEW/DEEP must not reach it.
    MakeTree({{"BASE/", ""}, {"ELSE/", ""}, {"ELSE/DEEP/", ""}});
    ASSERT_EQ(symlink("../ELSE", "BASE/NEW"), 0);
    int nDir = plat::holddir("BASE");
    ASSERT_GE(nDir, 0);
    EXPECT_EQ(RemoveIn(nDir, "BASE/", "NEW/DEEP", true), plat::REMOVE_NOTHING_THERE);
    EXPECT_EQ(RemoveIn(nDir, "BASE/", "NEW", true), plat::REMOVE_NOTHING_THERE);
    plat::releasedir(nDir);
    EXPECT_EQ(Tree(), (Tree_t{{"BASE/", "/"}, {"BASE/NEW", "-> ../ELSE"}, {"ELSE/", "/"}, {"ELSE/DEEP/", "/"}}));
}

}  // namespace
}  // namespace host_test
