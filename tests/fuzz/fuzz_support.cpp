/*
 * Aborts the process on a broken invariant, deals out the fuzzer's bytes front to back, and
 * queries the fake platform for files, leaks and error output.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "fake_platform.h"

namespace fuzz {

void Require(bool bHolds, const char* szWhat)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "invariant broken: %s\nstandard error of the run:\n%s\n", szWhat,
                 fake::Stderr().c_str());
    std::abort();
}

uint8_t Input::Byte()
{
    if (m_nSize == 0)
        return 0;
    // Size and pointer move together, so m_pData + m_nSize stays the input's end, which Rest()
    // relies on.
    --m_nSize;
    return *m_pData++;
}

std::string Input::Rest()
{
    // The explicit length keeps zero bytes inside the input.
    std::string s(reinterpret_cast<const char*>(m_pData), m_nSize);
    m_pData += m_nSize;
    m_nSize = 0;
    return s;
}

std::map<std::string, std::string> Files()
{
    std::map<std::string, std::string> files;
    for (const std::string& sName : fake::FileNames())
        files[sName] = fake::FileBytes(sName);
    return files;
}

void RequireNothingLeft()
{
    Require(fake::OpenHandles() == 0, "a file handle or text stream was left open");
    Require(fake::LiveBlocks() == 0, "a block of the free store was not released");
}

size_t ErrorLines()
{
    const std::string& s = fake::Stderr();
    size_t n = 0;
    for (char c : s)
        n += c == '\n';
    // "a\nb" has one LF but gives 2; "a\n" stays 1.
    if (!s.empty() && s.back() != '\n')
        ++n;
    return n;
}

}  // namespace fuzz
