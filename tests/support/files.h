// Reading a host file whole.
#ifndef TESTS_SUPPORT_FILES_H
#define TESTS_SUPPORT_FILES_H

#include <optional>
#include <string>

namespace support {

// The bytes of a host file as they are; nullopt when it does not open.
std::optional<std::string> ReadFile(const std::string& sPath);

}  // namespace support

#endif
