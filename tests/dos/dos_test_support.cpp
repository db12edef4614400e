#include "dos_test_support.h"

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
