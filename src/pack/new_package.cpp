#include "pack/new_package.h"

#include <stdint.h>

#include "package/records.h"
#include "platform/platform.h"

const char g_szNewPackageName[] = "KORMIDEX.$$$";

namespace {

enum { NEW_NONE = 0, NEW_WRITING = 1, NEW_COMPLETE = 2 };

// Set before the step that makes the state true and cleared after the step
// that ends it, so that a break in between finds at worst a name to remove
// that is not there, or a handle that is closed already.
volatile int8_t s_nState = NEW_NONE;
volatile int16_t s_nHandle = -1;

}  // namespace

int CreateNewPackage()
{
    // Noted before it is made, so a break finds it; looked for first, so a
    // file that was there already is never noted.
    int nExists = plat::exists(g_szNewPackageName);
    int nHandle = -1;
    if (nExists == 0) {
        s_nState = NEW_WRITING;
        nHandle = plat::open(g_szNewPackageName, plat::OPEN_CREATE_NEW);
        s_nHandle = static_cast<int16_t>(nHandle);
    }
    if (nHandle < 0) {
        s_nState = NEW_NONE;
        plat::eprintf("cannot create \"%s\" anew; no package was written\n", g_szNewPackageName);
    }
    return nHandle;
}

int ReopenNewPackage(bool bUpdate)
{
    int nHandle = plat::open(g_szNewPackageName, bUpdate ? plat::OPEN_UPDATE : plat::OPEN_APPEND);
    s_nHandle = static_cast<int16_t>(nHandle);
    return nHandle;
}

int CloseNewPackage(int nHandle)
{
    int rc = plat::close(nHandle);
    s_nHandle = -1;
    return rc;
}

bool DiscardNewPackage(int nHandle)
{
    if (nHandle >= 0)
        CloseNewPackage(nHandle);
    bool bGone = plat::remove(g_szNewPackageName) == 0 || plat::exists(g_szNewPackageName) == 0;
    s_nState = NEW_NONE;  // tried once: a break afterwards leaves it to the line already printed
    return bGone;
}

int PublishNewPackage()
{
    s_nState = NEW_COMPLETE;
    if (plat::rename(g_szNewPackageName, g_szPackageName) == 0) {
        s_nState = NEW_NONE;
        return 0;
    }
    // On DOS the earlier package may be deleted already: then the new one
    // is kept under its own name.
    if (plat::exists(g_szPackageName) == 1 && DiscardNewPackage(-1))
        plat::eprintf("cannot replace \"%s\"; it stays as it was, the new package was removed\n",
                      g_szPackageName);
    else
        plat::eprintf("cannot rename \"%s\" to \"%s\"; the new package stays under its own name\n",
                      g_szNewPackageName, g_szPackageName);
    s_nState = NEW_NONE;
    return -1;
}

int AbandonNewPackage()
{
    if (s_nState == NEW_COMPLETE) {
        // Published already, or (DOS) the old package may be deleted: finish.
        if (plat::exists(g_szNewPackageName) == 0 || plat::rename(g_szNewPackageName, g_szPackageName) == 0)
            return ABANDON_PUBLISHED;
        return ABANDON_STAYS;
    }
    if (s_nState == NEW_NONE)
        return ABANDON_REMOVED;
    int nHandle = s_nHandle;
    if (nHandle >= 0)
        CloseNewPackage(nHandle);
    return DiscardNewPackage(-1) ? ABANDON_REMOVED : ABANDON_STAYS;
}
