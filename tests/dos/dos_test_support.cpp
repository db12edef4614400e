#include "dos_test_support.h"

#include <fstream>
#include <regex>
#include <sstream>

std::string ReadBinaryFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

long MapSymbol(const std::string& sExe, const std::string& sName)
{
    std::ifstream in(sExe + ".map");
    std::regex re("^\\s+0x([0-9a-fA-F]+)\\s+" + sName + " = ");
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::smatch m;
        if (std::regex_search(sLine, m, re))
            return std::stol(m[1].str(), nullptr, 16);
    }
    return -1;
}

unsigned Word(const std::string& s, size_t n)
{
    return static_cast<unsigned char>(s.at(n)) | static_cast<unsigned char>(s.at(n + 1)) << 8;
}

std::string PackageMarker()
{
    return std::string("@@07-5160-2983") + "#4719##";
}
