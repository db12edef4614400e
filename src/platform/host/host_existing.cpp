// Whether names are taken on the host: lstat, so a link counts whether or
// not it leads anywhere, and names matched ignoring case as open matches
// them. findexisting reads the directory once for any number of names and
// reports the entry's own spelling.
#include "platform/host/host_paths.h"
#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

namespace plat {

int exists(const char* szPath)
{
    char szHost[HOST_PATH_MAX];
    if (LookUpHostPath(szPath, szHost, sizeof szHost, LOOKUP_EVERY_COMPONENT) != 0)
        return -1;
    struct stat st;
    if (lstat(szHost, &st) == 0)
        return 1;
    return (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
}

int findexisting(const char* szDir, const char* pNames, uint16_t nCount, size_t nStride, char* szFound,
                 size_t nFoundSize)
{
    if (szFound != nullptr && nFoundSize != 0)
        szFound[0] = '\0';
    char szHost[HOST_PATH_MAX];
    if (LookUpHostPath(szDir, szHost, sizeof szHost, LOOKUP_EVERY_COMPONENT) != 0)
        return -1;
    uint16_t* pnOrder = static_cast<uint16_t*>(::malloc((nCount + 1u) * sizeof(uint16_t)));
    DIR* pDir = pnOrder == nullptr ? nullptr : opendir(szHost[0] == '\0' ? "." : szHost);
    int rc = -1;
    if (pDir != nullptr) {
        // The names sorted ignoring case, equal ones by index, so that each
        // entry is found by one binary search and the first index is the
        // first of its equal range.
        auto Name = [&](uint16_t i) { return pNames + i * nStride; };
        for (uint16_t i = 0; i < nCount; ++i)
            pnOrder[i] = i;
        std::sort(pnOrder, pnOrder + nCount, [&](uint16_t a, uint16_t b) {
            int nOrder = CompareIgnoringCase(Name(a), Name(b));
            return nOrder != 0 ? nOrder < 0 : a < b;
        });
        int nFirst = nCount;
        errno = 0;
        while (struct dirent* pEntry = readdir(pDir)) {
            const char* szEntry = pEntry->d_name;
            const uint16_t* pn = std::lower_bound(
                pnOrder, pnOrder + nCount, szEntry,
                [&](uint16_t i, const char* sz) { return CompareIgnoringCase(Name(i), sz) < 0; });
            if (pn != pnOrder + nCount && CompareIgnoringCase(Name(*pn), szEntry) == 0 &&
                *pn < nFirst) {
                nFirst = *pn;
                if (szFound != nullptr && ::strlen(szEntry) < nFoundSize)
                    ::strcpy(szFound, szEntry);
            }
        }
        if (errno == 0)
            rc = nFirst;
        closedir(pDir);
    }
    ::free(pnOrder);
    return rc;
}

}  // namespace plat
