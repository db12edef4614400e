// The build tool that finds the transient code (transient_split) and checks
// the program linked with it, on a small program of its own linked with the
// real layout (program_image.ld): which functions it lists, and which
// references into the transient code it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace {

// EntryChecked (the start-up, which stays) calls Keep, Entry and EntryTwo
// and takes the address of Pointered; Entry calls Shared (which Keep calls
// too), Only and its own clone; EntryTwo calls Unsafe, which calls Release
// (the code that gives the transient code away); the data holds the address
// of InData, which calls Deeper.
const char kProgram[] = R"(
    .code16
    .section .text.crt0.checked, "ax"
    .globl EntryChecked
EntryChecked:
    calll _Z4Keepv
    calll _Z5Entryv
    calll _Z8EntryTwov
    movl $_Z9Pointeredv, %eax
    retl
    .text
    .globl Release
Release:
    retl
    .section .text._Z8EntryTwov, "ax"
_Z8EntryTwov:
    calll _Z6Unsafev
    retl
    .section .text._Z6Unsafev, "ax"
_Z6Unsafev:
    calll Release
    retl
    .section .text._Z4Keepv, "ax"
_Z4Keepv:
    calll _Z6Sharedv
    retl
    .section .text._Z5Entryv, "ax"
_Z5Entryv:
    calll _Z6Sharedv
    calll _Z4Onlyv
    jmp EntryPart
    .section .text._Z5Entryv.part.0, "ax"
EntryPart:
    retl
    .section .text._Z4Onlyv, "ax"
_Z4Onlyv:
    retl
    .section .text._Z6Sharedv, "ax"
_Z6Sharedv:
    retl
    .section .text._Z9Pointeredv, "ax"
_Z9Pointeredv:
    retl
    .section .text._Z6InDatav, "ax"
_Z6InDatav:
    calll _Z6Deeperv
    retl
    .section .text._Z6Deeperv, "ax"
_Z6Deeperv:
    retl
    .data
    .long _Z6InDatav
)";

class TransientSplit : public ::testing::Test {
protected:
    std::string m_sDir;

    void SetUp() override
    {
        char szDir[] = "/tmp/transient_split_XXXXXX";
        ASSERT_NE(mkdtemp(szDir), nullptr);
        m_sDir = szDir;
        std::ofstream(m_sDir + "/program.S") << kProgram;
        support::RunOptions opts;
        opts.strCwd = m_sDir;
        opts.args = {"-m16", "-c", "program.S", "-o", "program.o"};
        support::Result r = support::Run(KORM_DOS_CXX, opts);
        ASSERT_EQ(r.nStatus, 0) << r.strErr;
    }

    void TearDown() override { std::filesystem::remove_all(m_sDir); }

    // Links the program with asTransient as its transient list (sections
    // as "*(.text.NAME)" lines) into NAME.elf and NAME.map; the linker's status.
    int Link(const std::string& sName, const std::vector<std::string>& asTransient)
    {
        std::string sListDir = m_sDir + "/" + sName;
        std::filesystem::create_directories(sListDir);
        std::ofstream list(sListDir + "/transient_sections.ld");
        for (const std::string& s : asTransient)
            list << s << "\n";
        list.close();
        support::RunOptions opts;
        opts.strCwd = m_sDir;
        opts.args = {"-m", "elf_i386", "-L", sListDir, "-L", KORM_DOS_SCRIPT_DIR, "-T",
                     std::string(KORM_DOS_SCRIPT_DIR) + "/program_image.ld", "--oformat=elf32-i386",
                     "--emit-relocs", "-z", "noexecstack", "-Map=" + sName + ".map", "-o", sName + ".elf",
                     "program.o"};
        support::Result r = support::Run(KORM_DOS_LD, opts);
        EXPECT_EQ(r.nStatus, 0) << r.strErr;
        return r.nStatus;
    }

    support::Result Tool(const std::vector<std::string>& asArgs)
    {
        support::RunOptions opts;
        opts.strCwd = m_sDir;
        opts.args = asArgs;
        return support::Run(KORM_TRANSIENT_SPLIT, opts);
    }

    // The lines of the list that split made, its comment left out.
    std::set<std::string> Listed(const std::string& sPath)
    {
        std::set<std::string> lines;
        std::istringstream in(support::ReadFile(m_sDir + "/" + sPath).value_or(""));
        std::string s;
        while (std::getline(in, s))
            if (s.rfind("*(", 0) == 0)
                lines.insert(s);
        return lines;
    }
};

TEST_F(TransientSplit, ListsWhatOnlyTheEntriesLeadToAndTheCheckAcceptsIt)
{
    ASSERT_EQ(Link("whole", {}), 0);
    support::Result r = Tool({"split", "whole.elf", "whole.map", "list.ld", "Release", "Entry"});
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    std::set<std::string> listed = Listed("list.ld");
    EXPECT_EQ(listed, (std::set<std::string>{"*(.text._Z5Entryv)", "*(.text._Z5Entryv.part.0)", "*(.text._Z4Onlyv)"}));
    ASSERT_EQ(Link("split", std::vector<std::string>(listed.begin(), listed.end())), 0);
    r = Tool({"check", "split.elf", "split.map", "Release", "Entry"});
    EXPECT_EQ(r.nStatus, 0) << r.strErr;
}

TEST_F(TransientSplit, CheckRefusesEveryOtherWayIntoTheTransientCode)
{
    const struct {
        const char* szName;
        std::vector<std::string> asTransient;
        std::vector<std::string> asEntries;
        const char* szNamed;  // what the refusal must name
    } cases[] = {
        {"a_function_that_stays_calls_it", {"*(.text._Z5Entryv)", "*(.text._Z6Sharedv)"}, {"Entry"}, "_Z6Sharedv"},
        {"its_address_is_taken_in_code", {"*(.text._Z5Entryv)", "*(.text._Z9Pointeredv)"}, {"Entry"},
         "_Z9Pointeredv"},
        {"the_data_holds_its_address", {"*(.text._Z5Entryv)", "*(.text._Z6InDatav)"}, {"Entry"}, "the data"},
        {"called_but_not_an_entry", {"*(.text._Z5Entryv)"}, {}, "_Z5Entryv"},
        {"it_leads_to_the_release", {"*(.text._Z8EntryTwov)", "*(.text._Z6Unsafev)"}, {"EntryTwo"},
         "_Z6Unsafev is transient but leads to the release"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        ASSERT_EQ(Link(c.szName, c.asTransient), 0);
        std::vector<std::string> args = {"check", std::string(c.szName) + ".elf", std::string(c.szName) + ".map",
                                         "Release"};
        args.insert(args.end(), c.asEntries.begin(), c.asEntries.end());
        support::Result r = Tool(args);
        EXPECT_EQ(r.nStatus, 1);
        EXPECT_NE(r.strErr.find(c.szNamed), std::string::npos) << r.strErr;
    }
}

TEST_F(TransientSplit, SplitRefusesEntriesItCannotCut)
{
    ASSERT_EQ(Link("whole", {}), 0);
    const struct {
        const char* szName;
        const char* szEntry;
        const char* szNamed;
    } cases[] = {
        {"no_such_function", "Missing", "no function Missing"},
        {"the_data_holds_its_address", "InData", "the data holds the address"},
        {"it_leads_to_the_release", "EntryTwo", "_Z6Unsafev is transient but leads to the release"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        support::Result r = Tool({"split", "whole.elf", "whole.map", "list.ld", "Release", c.szEntry});
        EXPECT_EQ(r.nStatus, 1);
        EXPECT_NE(r.strErr.find(c.szNamed), std::string::npos) << r.strErr;
    }
}

}  // namespace
