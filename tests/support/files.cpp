/*
 * Copies the file through a binary stream buffer, so an empty file gives an empty string, distinct
 * from nullopt.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>

namespace support {

std::optional<std::string> ReadFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace support
