/*
 * Makes fixed test inputs and compares packages byte for byte. The strings hold NUL and control
 * bytes, so lengths are given or taken from size(), not found by a terminator. No state is kept
 * between calls: equal arguments give equal bytes on every run.
 */
#include "package_bytes.h"

#include <stdio.h>

namespace e2e {

std::string PlaceholderStub()
{
    // Length 14 keeps the inner NULs and takes in the literal's closing NUL as the last byte.
    return std::string("MZ\x90\x00stub\x00\xff\r\n\x1a", 14);
}

std::string Pattern(size_t n, uint32_t ulSeed)
{
    std::string s(n, '\0');
    // The + 1 starts seed 0 at 1; the shifts and XORs below would keep a zero state at zero.
    uint32_t x = ulSeed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x & 0xFF);
    }
    return s;
}

std::string TaggedStub()
{
    // 2 + 26 = 28 = 1Ch, so the fill length sets where the tag lands.
    std::string s = "MZ" + std::string(26, '\x01') + "KXD8" + "tagged stub";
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
