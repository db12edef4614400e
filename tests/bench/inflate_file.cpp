// inflate_file (host) and INFLATE.EXE (DOS), the core's inflater on its own
// for the speed figures of the benchmark scripts:
//   inflate_file IN ORIGINAL [OUT]   inflates the raw deflate stream IN to
//                                    ORIGINAL bytes, written to OUT (none:
//                                    only checked), with the CRC
//   inflate_file IN COPY [OUT]       copies IN through g_buf with the CRC
//   ... NOCRC                        as the last word: without the CRC
// Prints the result code and the CRC; exits with the result code.
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/inflate.h"

int main(int argc, char** argv)
{
    if (argc < 3 || g_buf == nullptr) {
        plat::eprintf("usage: inflate_file IN ORIGINAL|COPY [OUT] [NOCRC]\n");
        return 9;
    }
    bool bCrc = plat::strcmp(argv[argc - 1], "NOCRC") != 0;
    if (!bCrc)
        --argc;
    int nIn = plat::open(argv[1], plat::OPEN_READ);
    int nOut = argc > 3 ? plat::open(argv[3], plat::OPEN_CREATE) : -1;
    int32_t lStored = plat::filelength(nIn);
    if (nIn < 0 || lStored < 0 || (argc > 3 && nOut < 0)) {
        plat::eprintf("cannot open %s\n", nIn < 0 || lStored < 0 ? argv[1] : argv[3]);
        return 9;
    }
    uint32_t ulCrc = 0;
    uint32_t* pulCrc = bCrc ? &ulCrc : nullptr;
    int rc;
    if (plat::strcmp(argv[2], "COPY") == 0) {
        rc = CopyChunks(nIn, nOut, static_cast<uint32_t>(lStored), pulCrc);
    } else {
        uint32_t ulOriginal = 0;
        for (const char* pch = argv[2]; *pch >= '0' && *pch <= '9'; ++pch)
            ulOriginal = ulOriginal * 10 + static_cast<uint32_t>(*pch - '0');
        rc = InflateChunks(nIn, nOut, static_cast<uint32_t>(lStored), ulOriginal, pulCrc);
    }
    plat::close(nIn);
    plat::close(nOut);
    plat::printf("%d %lu\n", rc, static_cast<unsigned long>(ulCrc));
    return rc;
}
