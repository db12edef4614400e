#include "package/transfer.h"

#include "platform/platform.h"

// Taken before main runs; RunInstaller stops with a message when it is null.
unsigned char* g_buf = static_cast<unsigned char*>(plat::bufalloc(TRANSFER_SIZE));
