// Text-mode reading: CR dropped, Ctrl-Z ends the input, fgets splitting.
#include "host_test_support.h"

#include "platform/platform.h"

#include <string>
#include <vector>

namespace host_test {
namespace {

// szFault names the fault a row would expose, not the behaviour it expects, so the trace of a
// failed row reads as a diagnosis. n is the size handed to fgets, terminator included.
struct TextCase {
    const char* szFault;
    std::string strBytes;
    int n;
    std::vector<std::string> pieces;  // what successive fgets calls give before null
};

class HostTextFile : public TempDirTest {
protected:
    // Uses EXPECT and an early return because ASSERT macros need a function that returns void. Any
    // open failure therefore shows up twice: here, and as an empty list in the caller's
    // comparison.
    std::vector<std::string> ReadPieces(const char* szPath, int n)
    {
        std::vector<std::string> pieces;
        plat::TEXTFILE* pFile = nullptr;
        EXPECT_EQ(plat::textopen(szPath, &pFile), plat::TEXT_OPENED);
        EXPECT_NE(pFile, nullptr);
        if (pFile == nullptr)
            return pieces;
        // Eight spare '#' bytes lie behind the n that fgets may use. With n = 4 it may fill
        // indexes 0 to 3, and index 4 must still hold '#' after each call.
        std::vector<char> buf(static_cast<size_t>(n) + 8, '#');
        while (plat::fgets(buf.data(), n, pFile) != nullptr) {
            std::string strPiece(buf.data());
            EXPECT_LE(strPiece.size(), static_cast<size_t>(n - 1));
            EXPECT_EQ(buf[static_cast<size_t>(n)], '#') << "wrote past n bytes";
            pieces.push_back(strPiece);
            // Keeps an fgets that never reports the end from looping for ever.
            if (pieces.size() > 100000)
                break;
        }
        // The end stays the end.
        EXPECT_EQ(plat::fgets(buf.data(), n, pFile), nullptr);
        EXPECT_EQ(plat::fclose(pFile), 0);
        return pieces;
    }
};

std::string ManyCrLfLines(int nLines)
{
    std::string str;
    for (int i = 0; i < nLines; ++i)
        str += "line " + std::to_string(i) + "\r\n";
    return str;
}

// Must stay in step with ManyCrLfLines: the same text and numbering, with CR LF reduced to LF.
std::vector<std::string> ManyLfLines(int nLines)
{
    std::vector<std::string> lines;
    for (int i = 0; i < nLines; ++i)
        lines.push_back("line " + std::to_string(i) + "\n");
    return lines;
}

TEST_F(HostTextFile, FgetsDeliversTheTextInPieces)
{
    // Literals such as "\x1a" "abc\n" are split because a hex escape takes every hex digit that
    // follows it, and a, b and c are hex digits. In the row "abc\ndef" with n = 4, "abc" uses up
    // the three characters allowed, so the LF comes alone as the next piece.
    const TextCase aCases[] = {
        {"lines not split at LF", "a\nbc\n", 80, {"a\n", "bc\n"}},
        {"CR LF not turned into LF", "a\r\nb\r\n", 80, {"a\n", "b\n"}},
        {"lone CR does not end the text", "a\rb\n", 80, {"a"}},
        {"CR-only file gives a line", "\r\r\r", 80, {}},
        {"Ctrl-Z does not end the input", std::string("a\nb\x1a" "c\nd\n"), 80, {"a\n", "b"}},
        {"Ctrl-Z at the start gives a line", std::string("\x1a" "abc\n"), 80, {}},
        {"Ctrl-Z kept as a character", std::string("ab\n\x1a"), 80, {"ab\n"}},
        {"long line not split at n - 1", "abcdefg\n", 4, {"abc", "def", "g\n"}},
        {"LF lost when the line fills n - 1", "abc\ndef", 4, {"abc", "\n", "def"}},
        {"line without final LF lost", "a\nlast", 80, {"a\n", "last"}},
        {"empty file gives a line", "", 80, {}},
        {"empty lines merged", "\n\n", 80, {"\n", "\n"}},
        {"line longer than the read buffer broken", std::string(2000, 'x') + "\n", 4096,
         {std::string(2000, 'x') + "\n"}},
        {"CR LF across read buffer boundaries mishandled", ManyCrLfLines(1000), 80,
         ManyLfLines(1000)},
    };
    for (const TextCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        // The name is written in lower case and opened in upper case, so each row also relies on
        // the lookup ignoring case.
        WriteFile("script.txt", c.strBytes);
        EXPECT_EQ(ReadPieces("SCRIPT.TXT", c.n), c.pieces);
    }
}

TEST_F(HostTextFile, TextopenFailsOnWhatIsNotAReadableFile)
{
    MakeTree({{"sub/", ""}, {"sub/script.ini", "[files]\n"}});
    // Starts as a non-null value, so that the null check below proves textopen cleared the pointer
    // itself.
    plat::TEXTFILE* pFile = reinterpret_cast<plat::TEXTFILE*>(&pFile);
    EXPECT_EQ(plat::textopen("MISSING.INI", &pFile), plat::TEXT_NO_FILE);
    EXPECT_EQ(pFile, nullptr) << "a failed open left a stream";
    EXPECT_EQ(plat::textopen("SUB", &pFile), plat::TEXT_NO_FILE);
    EXPECT_EQ(ReadFile("sub/script.ini"), "[files]\n");

    // The same file does open through a backslash path, which shows that the failures above came
    // from the names given.
    EXPECT_EQ(ReadPieces("SUB\\SCRIPT.INI", 80), std::vector<std::string>{"[files]\n"});
    EXPECT_EQ(plat::fclose(nullptr), -1);
}

}  // namespace
}  // namespace host_test
