#include "package_bytes.h"

#include <stdio.h>

namespace e2e {

std::string Marker()
{
    return std::string("@@07-5160-2983") + "#4719##";
}

std::string Le16(uint16_t n)
{
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
}

std::string Le32(uint32_t ul)
{
    return Le16(static_cast<uint16_t>(ul & 0xFFFF)) + Le16(static_cast<uint16_t>(ul >> 16));
}

namespace {

std::string Field(const std::string& strValue, size_t nWidth)
{
    std::string s = strValue.substr(0, nWidth - 1);
    s.resize(nWidth, '\0');
    return s;
}

}  // namespace

std::string FileRecord(const std::string& strName, uint32_t ulSize)
{
    return Field(strName, 13) + Le16(2) + Le32(ulSize);
}

std::string CommandRecord(const Command& cmd)
{
    return Field(cmd.strDisk, 256) + Field(cmd.strNeed, 256) + Field(cmd.strLine, 64);
}

std::string Package(const std::string& strStub, const std::vector<Carried>& files,
                    const std::vector<Command>& commands)
{
    std::string s = strStub + Marker() + Le16(static_cast<uint16_t>(files.size()));
    for (const Carried& f : files)
        s += FileRecord(f.strName, static_cast<uint32_t>(f.strBytes.size()));
    s += Le16(static_cast<uint16_t>(commands.size()));
    for (const Command& c : commands)
        s += CommandRecord(c);
    for (const Carried& f : files)
        s += f.strBytes;
    return s;
}

std::string PlaceholderStub()
{
    return std::string("MZ\x90\x00stub\x00\xff\r\n\x1a", 14);
}

std::string Pattern(size_t n, uint32_t ulSeed)
{
    std::string s(n, '\0');
    uint32_t x = ulSeed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x & 0xFF);
    }
    return s;
}

::testing::AssertionResult SameBytes(const std::string& strExpected,
                                     const std::string& strActual)
{
    if (strExpected == strActual)
        return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < strExpected.size() && i < strActual.size() && strExpected[i] == strActual[i])
        ++i;
    char szDetail[160];
    if (i < strExpected.size() && i < strActual.size())
        snprintf(szDetail, sizeof szDetail, "first difference at offset %zu: expected 0x%02x, got 0x%02x",
                 i, static_cast<unsigned char>(strExpected[i]),
                 static_cast<unsigned char>(strActual[i]));
    else
        snprintf(szDetail, sizeof szDetail, "one is a prefix of the other up to offset %zu", i);
    return ::testing::AssertionFailure() << "expected " << strExpected.size() << " bytes, got "
                                         << strActual.size() << " bytes; " << szDetail;
}

}  // namespace e2e
