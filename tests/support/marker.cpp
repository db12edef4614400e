/*
 * PackageMarker calls the two piece functions, so a change to either reaches it.
 */
#include "support/marker.h"

namespace support {

std::string MarkerHead()
{
    return "@@07-5160-2983";
}

std::string MarkerTail()
{
    return "#4719##";
}

std::string PackageMarker()
{
    return MarkerHead() + MarkerTail();
}

}  // namespace support
