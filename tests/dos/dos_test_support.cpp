/*
 * Reads facts out of a linked DOS program and rebuilds its image from the compressed form.
 * MapSymbol takes a symbol's hexadecimal value from the map text beside the program, and Word
 * picks a header field out of its bytes. For an image, InflateRaw expands the stream first and
 * UnfilterCalls then works on that result. Nothing is kept between calls.
 */
#include "dos_test_support.h"

#include <zlib.h>

#include <fstream>
#include <sstream>

long MapSymbol(const std::string& sExe, const std::string& sName)
{
    // The map lists an assignment as "<blanks>0x<value><blanks><name> = <expression>".
    std::ifstream in(sExe + ".map");
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::istringstream ss(sLine);
        std::string sValue, sSymbol, sEquals;
        if (ss >> sValue >> sSymbol >> sEquals && sSymbol == sName && sEquals == "="
            && sValue.compare(0, 2, "0x") == 0)
            return std::stol(sValue.substr(2), nullptr, 16);
    }
    return -1;
}

unsigned Word(const std::string& s, size_t n)
{
    return static_cast<unsigned char>(s.at(n)) | static_cast<unsigned char>(s.at(n + 1)) << 8;
}

std::string InflateRaw(const std::string& s, size_t n, bool* pbEnds)
{
    z_stream z{};
    *pbEnds = false;
    if (n >= s.size() || inflateInit2(&z, -15) != Z_OK)
        return "";
    // Caps the result at 64 KB: a longer stream never reaches Z_STREAM_END here and gives "".
    std::string sOut(0x10000, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data() + n));
    z.avail_in = static_cast<uInt>(s.size() - n);
    z.next_out = reinterpret_cast<Bytef*>(&sOut[0]);
    z.avail_out = static_cast<uInt>(sOut.size());
    int rc = inflate(&z, Z_FINISH);
    sOut.resize(z.total_out);
    *pbEnds = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return rc == Z_STREAM_END ? sOut : "";
}

std::string UnfilterCalls(std::string s, size_t nCode)
{
    size_t i = 0;
    while (i + 6 <= nCode && i + 6 <= s.size()) {
        if (static_cast<unsigned char>(s[i]) != 0x66 || static_cast<unsigned char>(s[i + 1]) != 0xE8) {
            ++i;
            continue;
        }
        i += 6;
        uint32_t ul = 0;
        for (int nByte = 0; nByte < 4; ++nByte)
            ul |= static_cast<uint32_t>(static_cast<unsigned char>(s[i - 4 + nByte])) << (8 * nByte);
        // Here i is already behind the 4 bytes. A call at offset 0 that holds 16h gets 16h - 6 =
        // 10h back; one that holds 3 wraps to FFFFFFFDh, a backward call.
        ul -= static_cast<uint32_t>(i);
        for (int nByte = 0; nByte < 4; ++nByte)
            s[i - 4 + nByte] = static_cast<char>(ul >> (8 * nByte));
    }
    return s;
}
