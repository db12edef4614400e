// The entry of PACK.EXE up to its processor and DOS checks must run on an
// 8086: disassembled as 8086 code, no instruction there may carry an
// operand-size or address-size prefix (66h, 67h) or a 0Fh opcode, and no
// jump or call may leave that stretch before the check is passed. No
// emulator here runs an 8086, so this reading of the bytes is the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "dos_test_support.h"
#include "platform/startup_status.h"
#include "support/process.h"

namespace {

// The disassembly of the bytes [nStart, nEnd) of the file sPath as 8086
// code (addresses are file offsets), or "" when objdump failed.
std::string Disassemble(const std::string& sPath, long nStart, long nEnd)
{
    support::RunOptions opts;
    opts.strCwd = "/";
    opts.args = {"-D", "-b", "binary", "-m", "i8086", "--start-address=" + std::to_string(nStart),
                 "--stop-address=" + std::to_string(nEnd), sPath};
    support::Result r = support::Run("/usr/bin/objdump", opts);
    return r.nStatus == 0 ? r.strOut : "";
}

// The opcodes that the 80186 and later added in the one-byte map (PUSHA,
// POPA, BOUND, ARPL, PUSH and IMUL immediate, INS, OUTS, shifts by an
// immediate, ENTER, LEAVE) and the 80386's FS and GS prefixes. An 8086
// runs most of them as something else.
bool IsLaterOpcode(unsigned b)
{
    return (b >= 0x60 && b <= 0x6F && b != 0x66 && b != 0x67) || b == 0xC0 || b == 0xC1 || b == 0xC8 || b == 0xC9;
}

bool IsPrefix(unsigned b)
{
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0x66
           || b == 0x67 || b == 0xF0 || b == 0xF2 || b == 0xF3;
}

// What makes the instructions of sDisassembly unfit for an 8086 before the
// check, one text per fault; empty when they are fit. They must cover
// [nStart, nEnd) exactly; jumps and calls may reach nEnd (the checked
// entry) but nothing outside.
std::vector<std::string> EntryFaults(const std::string& sDisassembly, long nStart, long nEnd)
{
    std::vector<std::string> asFaults;
    std::istringstream in(sDisassembly);
    std::string sLine;
    long nNext = nStart;
    while (std::getline(in, sLine)) {
        // "  20:\tb8 00 30             \tmov    $0x3000,%ax"; a long
        // instruction's further bytes come on a line without a mnemonic.
        size_t nColon = sLine.find(":\t");
        if (nColon == std::string::npos || sLine.find_first_not_of(" 0123456789abcdef") != nColon)
            continue;
        long nAddress = std::stol(sLine.substr(0, nColon), nullptr, 16);
        size_t nTab = sLine.find('\t', nColon + 2);
        std::string sBytes = sLine.substr(nColon + 2, nTab == std::string::npos ? std::string::npos : nTab - nColon - 2);
        std::string sText = nTab == std::string::npos ? "" : sLine.substr(nTab + 1);
        std::vector<unsigned> abBytes;
        std::istringstream bytes(sBytes);
        std::string sByte;
        while (bytes >> sByte)
            abBytes.push_back(static_cast<unsigned>(std::stoul(sByte, nullptr, 16)));
        if (nAddress != nNext) {
            asFaults.push_back("instruction at " + std::to_string(nAddress) + " where " + std::to_string(nNext)
                               + " was expected: " + sLine);
        }
        nNext = nAddress + static_cast<long>(abBytes.size());
        if (sText.empty())
            continue;  // the rest of the previous instruction's bytes
        size_t i = 0;
        while (i < abBytes.size() && IsPrefix(abBytes[i])) {
            if (abBytes[i] == 0x66 || abBytes[i] == 0x67)
                asFaults.push_back("32-bit prefix: " + sLine);
            if (abBytes[i] == 0x64 || abBytes[i] == 0x65)
                asFaults.push_back("80386 segment prefix: " + sLine);
            ++i;
        }
        if (i < abBytes.size() && abBytes[i] == 0x0F)
            asFaults.push_back("0Fh opcode: " + sLine);
        if (i < abBytes.size() && IsLaterOpcode(abBytes[i]))
            asFaults.push_back("80186 or later opcode: " + sLine);
        if (sText.find("(bad)") != std::string::npos)
            asFaults.push_back("no 8086 instruction: " + sLine);
        std::istringstream words(sText);
        std::string sMnemonic, sOperand;
        words >> sMnemonic >> sOperand;
        bool bBranch = sMnemonic[0] == 'j' || sMnemonic.rfind("call", 0) == 0 || sMnemonic.rfind("loop", 0) == 0;
        if (sMnemonic == "lcall" || sMnemonic == "ljmp")
            asFaults.push_back("far branch out of the entry: " + sLine);
        if (bBranch) {
            // A near branch names its target as 0x...; an indirect one
            // cannot be followed and is refused.
            long nTarget = sOperand.rfind("0x", 0) == 0 ? std::stol(sOperand, nullptr, 16) : -1;
            if (nTarget < nStart || nTarget > nEnd)
                asFaults.push_back("branch out of the entry: " + sLine);
        }
    }
    if (nNext != nEnd)
        asFaults.push_back("the instructions end at " + std::to_string(nNext) + ", not at " + std::to_string(nEnd));
    return asFaults;
}

std::string Joined(const std::vector<std::string>& as)
{
    std::string s;
    for (const std::string& x : as)
        s += x + "\n";
    return s;
}

TEST(EntryCode, CheckerRefusesWhatAnOldProcessorCannotRun)
{
    struct Case {
        const char* szName;
        std::string sBytes;
        bool bFit;
    };
    const Case aCases[] = {
        {"plain_8086_code", std::string("\xB8\x00\x30\xCD\x21\x72\x02\xEB\x00\xC3", 10), true},
        {"jump_to_the_end", std::string("\xB4\x30\xEB\x00", 4), true},
        {"operand_size_prefix", std::string("\xB4\x30\x66\xB8\x00\x00\x00\x00", 8), false},
        {"address_size_prefix", std::string("\x67\x8B\x00", 3), false},
        {"prefix_behind_rep", std::string("\xF3\x66\xA5", 3), false},
        {"two_byte_opcode", std::string("\x0F\xA2", 2), false},
        {"push_immediate_is_80186", std::string("\x6A\x01", 2), false},
        {"fs_prefix_is_80386", std::string("\x64\x8B\x07", 3), false},
        {"far_call", std::string("\x9A\x00\x00\x00\x10", 5), false},
        {"call_beyond_the_end", std::string("\xE8\x10\x00\x90", 4), false},
        {"jump_before_the_start", std::string("\xEB\xFC", 2), false},
        {"indirect_jump", std::string("\xFF\xE0", 2), false},
    };
    char szPath[] = "/tmp/korm_entry_XXXXXX";
    int fd = mkstemp(szPath);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.szName);
        std::ofstream(szPath, std::ios::binary) << k.sBytes;
        std::string sDisassembly = Disassemble(szPath, 0, static_cast<long>(k.sBytes.size()));
        ASSERT_NE("", sDisassembly);
        std::vector<std::string> asFaults = EntryFaults(sDisassembly, 0, static_cast<long>(k.sBytes.size()));
        EXPECT_EQ(k.bFit, asFaults.empty()) << Joined(asFaults) << sDisassembly;
    }
    std::remove(szPath);
}

TEST(EntryCode, PackExeChecksTheMachineWith8086CodeOnly)
{
    std::string s = support::ReadFile(KORM_PACK_EXE).value_or("");
    ASSERT_GE(s.size(), 32u);
    long nHeader = static_cast<long>(Word(s, 8)) * 16;  // header paragraphs
    long nIp = static_cast<long>(Word(s, 0x14));
    long nChecked = MapSymbol(KORM_PACK_EXE, "__entry_checked");
    ASSERT_GT(nChecked, nIp) << "the checks come first";
    std::string sDisassembly = Disassemble(KORM_PACK_EXE, nHeader + nIp, nHeader + nChecked);
    ASSERT_NE("", sDisassembly);
    std::vector<std::string> asFaults = EntryFaults(sDisassembly, nHeader + nIp, nHeader + nChecked);
    EXPECT_TRUE(asFaults.empty()) << Joined(asFaults) << sDisassembly;
    // The two refusals and their status are part of that stretch.
    char szStatus[32];
    std::snprintf(szStatus, sizeof szStatus, "mov    $0x4c%02x,%%ax", plat::STARTUP_OLD_MACHINE);
    EXPECT_NE(std::string::npos, sDisassembly.find(szStatus)) << "ends with the old machine's status";
    EXPECT_NE(std::string::npos, s.find("This program needs an 80386 or later processor.\r\n"));
    EXPECT_NE(std::string::npos, s.find("This program needs DOS 3.0 or later.\r\n"));
    std::printf("entry: %ld bytes of 8086 code before the checked start\n", nChecked - nIp);
}

}  // namespace
