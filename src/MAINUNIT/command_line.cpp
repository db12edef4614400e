/*
 * Runs one mode per call: the first argument holding "-P" packs at once and ends the scan;
 * otherwise unpacking follows the scan, with the last "-U" path or ".\" by default.
 */
#include "MAINUNIT/command_line.h"

#include "MAINUNIT/exit_status.h"
#include "MAINUNIT/pack_mode.h"
#include "MAINUNIT/transfer_buffer.h"
#include "package/file_names.h"
#include "platform/platform.h"
#include "unpack/extract.h"

int RunInstaller(int argc, char** argv)
{
    if (g_buf == nullptr) {
        plat::eprintf("not enough memory for the transfer buffer\n");
        return EXIT_NO_MEMORY;
    }
    char szLocal[3] = {'.', '\\', '\0'};
    const char* szTargetPath = szLocal;
    // The value always starts at the third character, wherever the switch stands.
    for (int i = 1; i < argc; ++i) {
        // Upper-cased in place, so "-pa.ini" matches too and PackFiles gets "A.INI".
        char* szArg = plat::strupr(argv[i]);
        if (plat::strstr(szArg, "-P") != nullptr)
            return PackFiles(szArg + 2);
        if (plat::strstr(szArg, "-U") != nullptr)
            szTargetPath = szArg + 2;
    }
    return UnpackFiles(szTargetPath, g_szPackageName);
}
