// The expanding entry of PACK.EXE, run in DOSBox on EXPTEST.EXE: the same
// entry around an image made by expand_fixture, whose stream calls for
// what PACK.EXE's does not (codes longer than the entry's tables, a copy of
// 258 bytes, the farthest distances). The image writes itself to IMG.BIN
// as the entry left it in memory, which must be the image byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosbox_runner.h"
#include "support/files.h"

namespace {

// What a raw deflate stream of blocks with their own codes uses.
struct StreamUse {
    bool bWalked = false;            // every block read up to the last one
    int nLongestLiteralCode = 0;     // bits of the longest literal or length code read
    int nLongestDistanceCode = 0;
    unsigned nLongestCopy = 0;
    unsigned nFarthestCopy = 0;
};

class BitReader {
public:
    explicit BitReader(const std::string& s) : m_s(s) {}
    unsigned Bits(int n)
    {
        unsigned u = 0;
        for (int i = 0; i < n; ++i, ++m_nBit) {
            size_t nByte = m_nBit / 8;
            unsigned b = nByte < m_s.size() ? static_cast<unsigned char>(m_s[nByte]) : 0;
            u |= ((b >> (m_nBit % 8)) & 1u) << i;
        }
        return u;
    }
    bool Beyond() const { return m_nBit > m_s.size() * 8; }

private:
    const std::string& m_s;
    size_t m_nBit = 0;
};

// A canonical code from its lengths: the count of each length and the
// symbols ordered by code.
struct Code {
    std::vector<int> anCount = std::vector<int>(16, 0);
    std::vector<int> anSymbol;
    std::vector<int> anLength;
};

Code MakeCode(const std::vector<int>& anLength)
{
    Code code;
    code.anLength = anLength;
    for (int n : anLength)
        ++code.anCount[n];
    for (int nLength = 1; nLength < 16; ++nLength)
        for (size_t i = 0; i < anLength.size(); ++i)
            if (anLength[i] == nLength)
                code.anSymbol.push_back(static_cast<int>(i));
    return code;
}

// The next symbol, -1 when no code matches; *pnBits = its code's length.
int Decode(BitReader* pIn, const Code& code, int* pnBits)
{
    int nCode = 0, nFirst = 0, nIndex = 0;
    for (int nLength = 1; nLength < 16; ++nLength) {
        nCode |= static_cast<int>(pIn->Bits(1));
        int nCount = code.anCount[nLength];
        if (nCode - nFirst < nCount) {
            *pnBits = nLength;
            return code.anSymbol[nIndex + nCode - nFirst];
        }
        nIndex += nCount;
        nFirst = (nFirst + nCount) << 1;
        nCode <<= 1;
    }
    return -1;
}

StreamUse Walk(const std::string& sStream)
{
    static const unsigned s_anLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int s_anLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int s_anOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    StreamUse use;
    BitReader in(sStream);
    bool bLast = false;
    while (!bLast && !in.Beyond()) {
        bLast = in.Bits(1) != 0;
        if (in.Bits(2) != 2)
            return use;
        int nLiterals = static_cast<int>(in.Bits(5)) + 257;
        int nDistances = static_cast<int>(in.Bits(5)) + 1;
        int nGiven = static_cast<int>(in.Bits(4)) + 4;
        std::vector<int> anLengthLengths(19, 0);
        for (int i = 0; i < nGiven; ++i)
            anLengthLengths[s_anOrder[i]] = static_cast<int>(in.Bits(3));
        Code lengthCode = MakeCode(anLengthLengths);
        std::vector<int> anLengths;
        while (static_cast<int>(anLengths.size()) < nLiterals + nDistances && !in.Beyond()) {
            int nBits = 0;
            int n = Decode(&in, lengthCode, &nBits);
            if (n < 0 || (n == 16 && anLengths.empty()))
                return use;
            if (n < 16)
                anLengths.push_back(n);
            else if (n == 16)
                anLengths.insert(anLengths.end(), 3 + in.Bits(2), anLengths.back());
            else
                anLengths.insert(anLengths.end(), n == 17 ? 3 + in.Bits(3) : 11 + in.Bits(7), 0);
        }
        Code literalCode = MakeCode(std::vector<int>(anLengths.begin(), anLengths.begin() + nLiterals));
        Code distanceCode = MakeCode(std::vector<int>(anLengths.begin() + nLiterals, anLengths.end()));
        for (;;) {
            int nBits = 0;
            int n = Decode(&in, literalCode, &nBits);
            if (n < 0 || n > 285 || in.Beyond())
                return use;
            use.nLongestLiteralCode = std::max(use.nLongestLiteralCode, nBits);
            if (n == 256)
                break;
            if (n < 256)
                continue;
            unsigned nLength = s_anLengthBase[n - 257] + in.Bits(s_anLengthExtra[n - 257]);
            int d = Decode(&in, distanceCode, &nBits);
            if (d < 0 || d > 29)
                return use;
            use.nLongestDistanceCode = std::max(use.nLongestDistanceCode, nBits);
            int nExtra = d < 4 ? 0 : d / 2 - 1;
            unsigned nBase = d < 4 ? static_cast<unsigned>(d) + 1 : ((2u + (d & 1)) << nExtra) + 1;
            unsigned nDistance = nBase + in.Bits(nExtra);
            use.nLongestCopy = std::max(use.nLongestCopy, nLength);
            use.nFarthestCopy = std::max(use.nFarthestCopy, nDistance);
        }
    }
    use.bWalked = bLast && !in.Beyond();
    return use;
}

TEST(ExpandingEntry, ExpandsCodesLongerThanItsTablesAndTheLongestFarthestCopies)
{
    std::string sStream = support::ReadFile(KORM_EXPAND_FIXTURE_STREAM).value_or("");
    std::string sImage = support::ReadFile(KORM_EXPAND_FIXTURE_IMAGE).value_or("");
    ASSERT_NE("", sStream);
    ASSERT_NE("", sImage);
    // The stream reaches what the fixture is for: the entry's tables hold
    // codes of up to 11 bits (literals and lengths) and 10 (distances).
    StreamUse use = Walk(sStream);
    ASSERT_TRUE(use.bWalked);
    EXPECT_GT(use.nLongestLiteralCode, 11);
    EXPECT_GT(use.nLongestDistanceCode, 10);
    EXPECT_EQ(258u, use.nLongestCopy);
    EXPECT_GT(use.nFarthestCopy, 24576u);  // the last distance code, 13 extra bits

    KORM_REQUIRE_DOSBOX();
    dosbox::DosFolder c;
    c.CopyIn(KORM_EXPAND_FIXTURE_EXE, "EXPTEST.EXE");
    std::vector<std::string> asLines = {"EXPTEST"};
    dosbox::AppendSaveErrorlevel(&asLines, "RC.TXT");
    dosbox::DosboxResult r = dosbox::RunDosBatch(c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;
    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "RC.TXT"));
    std::string sExpanded = c.Read("IMG.BIN");
    ASSERT_EQ(sImage.size(), sExpanded.size());
    size_t i = 0;
    while (i < sImage.size() && sImage[i] == sExpanded[i])
        ++i;
    EXPECT_EQ(sImage.size(), i) << "the first byte that differs";
}

}  // namespace
