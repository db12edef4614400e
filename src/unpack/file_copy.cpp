#include "unpack/file_copy.h"

#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/install_run.h"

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
    // Only a new file: nothing under the name (a link, a file that cannot
    // be read) is written through or replaced.
    int nTarget = CreateOutput(szTarget, 0);
    if (nTarget < 0) {
        plat::close(nSource);
        return COPY_NO_TARGET;
    }
    int32_t lLength = plat::filelength(nSource);
    int rc = lLength < 0 ? COPY_READ_FAILED : CopyChunks(nSource, nTarget, static_cast<uint32_t>(lLength));
    plat::close(nSource);
    // An incomplete copy must not pass for the needed file.
    if (CloseOutput(nTarget, rc != COPY_DONE ? szTarget : nullptr) != 0 && rc == COPY_DONE) {
        rc = COPY_WRITE_FAILED;
        CloseOutput(-1, szTarget);  // nothing left to close: only the removal
    }
    return rc;
}
