// The one buffer through which all file contents pass; TRANSFER_SIZE bytes
// taken from the free store before main runs, null if that failed.
#ifndef MAINUNIT_TRANSFER_BUFFER_H
#define MAINUNIT_TRANSFER_BUFFER_H

extern unsigned char* g_buf;

#endif
