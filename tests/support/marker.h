// The package marker. The stub holds it as two zero-ended pieces, a package
// holds them joined; the pieces are joined here at run time, so that no test
// program holds the joined marker.
#ifndef TESTS_SUPPORT_MARKER_H
#define TESTS_SUPPORT_MARKER_H

#include <string>

namespace support {

std::string MarkerHead();     // the first 14 bytes
std::string MarkerTail();     // the last 7 bytes
std::string PackageMarker();  // all 21 bytes, as a package holds them

}  // namespace support

#endif
