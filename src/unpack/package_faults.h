// The lines that name what is wrong with the package szFile or one of its
// files, each printed on standard error from the place that finds it. Each
// returns the UNPACK_ result that goes with it.
#ifndef UNPACK_PACKAGE_FAULTS_H
#define UNPACK_PACKAGE_FAULTS_H

int ReportNoPackage(const char* szFile);                    // UNPACK_NO_PACKAGE
int ReportUnreadable(const char* szFile);                   // UNPACK_IO_ERROR
int ReportInvalid(const char* szFile, const char* szWhy);   // UNPACK_BAD_PACKAGE
int ReportHeadDamaged(const char* szFile);                  // UNPACK_DAMAGED
// A part of the package other than a file ("head", "size table") fails its checksum.
int ReportPartDamaged(const char* szFile, const char* szPart);  // UNPACK_DAMAGED
// Record uRecord of the table szKind ("file", "command") is refused for szFault.
int ReportBadRecord(const char* szFile, const char* szKind, unsigned uRecord,
                    const char* szFault);                   // UNPACK_BAD_PACKAGE
// The package is compressed and this program reads none (compressed_reading.h).
int ReportCompressedPackage(const char* szFile);           // UNPACK_BAD_PACKAGE
int ReportFileDamaged(const char* szName);                  // UNPACK_DAMAGED
// A carried file's bytes could not be read from the package.
int ReportContentsUnreadable(const char* szName);           // UNPACK_IO_ERROR
// The inflater's buffer and tables do not fit the free store.
int ReportNoInflateMemory(const char* szName);              // UNPACK_NO_MEMORY

#endif
