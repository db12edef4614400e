#include "unpack/file_copy.h"

#include "MAINUNIT/transfer_buffer.h"
#include "package/records.h"
#include "platform/platform.h"

int FileExists(const char* szFile)
{
    int nHandle = plat::open(szFile, plat::OPEN_READ);
    if (nHandle >= 0)
        plat::close(nHandle);
    return nHandle;
}

int MyCopyFile(const char* szSource, const char* szTarget)
{
    int nSource = plat::open(szSource, plat::OPEN_READ);
    if (nSource < 0)
        return COPY_NO_SOURCE;
    int nTarget = plat::open(szTarget, plat::OPEN_CREATE);
    if (nTarget < 0) {
        plat::close(nSource);
        return COPY_NO_TARGET;
    }
    int32_t lLength = plat::filelength(nSource);
    int rc = lLength < 0 ? COPY_SHORT : COPY_DONE;
    uint32_t ulLength = lLength < 0 ? 0 : static_cast<uint32_t>(lLength);
    uint32_t ulRead = 0;
    while (ulRead < ulLength) {
        int uRead = plat::read(nSource, g_buf, TRANSFER_SIZE);
        if (uRead <= 0 || plat::write(nTarget, g_buf, static_cast<uint16_t>(uRead)) != uRead) {
            rc = COPY_SHORT;
            break;
        }
        ulRead += static_cast<uint32_t>(uRead);
    }
    plat::close(nSource);
    if (plat::close(nTarget) != 0)
        rc = COPY_SHORT;
    // An incomplete copy must not pass for the needed file.
    if (rc != COPY_DONE)
        plat::remove(szTarget);
    return rc;
}
