#ifndef UNPACK_LOCATE_STATUS_H
#define UNPACK_LOCATE_STATUS_H

// Turns a GetFilesInfoAndStartPos result other than LOCATE_FOUND into the
// UNPACK_ result it stands for, after printing the one line on standard
// error that names szFile and the reason.
int StatusOfLocate(int rc, const char* szFile);

#endif
