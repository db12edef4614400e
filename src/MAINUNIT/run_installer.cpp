#include "MAINUNIT/run_installer.h"

#include "MAINUNIT/exit_status.h"
#include "MAINUNIT/pack_mode.h"
#include "MAINUNIT/pack_mode_choice.h"
#include "package/records.h"
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/extract.h"
#include "unpack/inspect.h"
#include "unpack/install_run.h"

namespace {

// A break during the installation: what the run created goes, then the
// program ends. It runs with breaks held, so its clean-up is not cut short.
void OnBreak()
{
    CleanUpAfterBreak();
    plat::exit(EXIT_INTERRUPTED);
}

}  // namespace

int RunInstaller(int argc, char** argv)
{
    if (g_buf == nullptr) {
        plat::eprintf("not enough memory for the transfer buffer\n");
        return EXIT_NO_MEMORY;
    }
    char szLocal[3] = {'.', '\\', '\0'};
    const char* szTargetPath = szLocal;
    // The value always starts at the third character, wherever the switch
    // stands. The first whole "-T" or "-L" chooses its mode; a "-P" still
    // ends the scan, but packs only when no such mode was chosen before it.
    char chMode = '\0';
    for (int i = 1; i < argc; ++i) {
        char* szArg = plat::strupr(argv[i]);
        if (plat::strstr(szArg, "-P") != nullptr) {
            if (chMode != '\0')
                break;
            if (!g_bPacks) {
                plat::eprintf("this program does not pack; pack with PACK.EXE or the host build\n");
                return EXIT_REFUSED;
            }
            return PackFiles(szArg + 2);
        }
        if (plat::strstr(szArg, "-U") != nullptr)
            szTargetPath = szArg + 2;
        if (chMode == '\0' && (plat::strcmp(szArg, "-T") == 0 || plat::strcmp(szArg, "-L") == 0))
            chMode = szArg[1];
    }
    if (chMode == 'T')
        return TestPackage(g_szPackageName);
    if (chMode == 'L')
        return ListPackage(g_szPackageName);
    plat::onbreak(OnBreak);
    // Breaks stay held from the final clean-up on: the outcome stands.
    int nStatus = UnpackFiles(szTargetPath, g_szPackageName);
    plat::onbreak(nullptr);
    return nStatus;
}
