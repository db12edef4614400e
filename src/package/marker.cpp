/*
 * Searches a block of bytes for the marker by matching its two halves side by side.
 */
#include "package/marker.h"

#include "platform/platform.h"

const char g_szMarkerHead[] = "@@07-5160-2983";
const char g_szMarkerTail[] = "#4719##";

int ContainsMarker(const unsigned char* p, uint32_t ulSize)
{
    uint32_t ulHead = plat::strlen(g_szMarkerHead);
    uint32_t ulTail = plat::strlen(g_szMarkerTail);
    // Keeps the unsigned loop bound from wrapping; at exactly 21 bytes one position is tried.
    if (ulSize < ulHead + ulTail)
        return 0;
    for (uint32_t i = 0; i <= ulSize - ulHead - ulTail; ++i)
        if (plat::memcmp(p + i, g_szMarkerHead, ulHead) == 0
            && plat::memcmp(p + i + ulHead, g_szMarkerTail, ulTail) == 0)
            return 1;
    return 0;
}
