// The package layout, built from bytes alone and independently of the
// program: stub, marker, file count and 19-byte records, command count and
// 576-byte records, payload, checksum trailer; and compressed packages, whose
// streams zlib makes and reads. Tests use it to state what a
// package must hold.
#ifndef TESTS_SUPPORT_PACKAGE_BUILDER_H
#define TESTS_SUPPORT_PACKAGE_BUILDER_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace support {

std::string Le16(uint16_t un);
std::string Le32(uint32_t ul);

// A file record: name[13] zero-filled, file type 2 (LE16), ulSize (LE32).
std::string FileRecord(const std::string& sName, uint32_t ulSize);

struct Command {
    std::string strDisk;
    std::string strNeed;
    std::string strLine;
};
// A command record: disk[256], need[256], cmd[64], each zero-filled.
std::string CommandRecord(const Command& cmd);

// Stub, marker, both counts and tables of ready records, then the payload.
std::string PackageBytes(const std::string& sStub, const std::vector<std::string>& asFileRecords,
                         const std::vector<std::string>& asCommandRecords, const std::string& sPayload);

struct Carried {
    std::string strName;
    std::string strBytes;  // what the package must carry (empty: ulSize 0)
};

// CRC-32 of the zip format, bit by bit.
uint32_t Crc32(const std::string& s);

// Bytes of the checksum trailer for nFiles files: 22 + 4 nFiles.
size_t TrailerSize(size_t nFiles);

// The checksum trailer for a package without one, sPlain, whose payload
// holds the asContents in table order: "KXCK", each file's CRC, the head's
// CRC, then the footer: "KXCK", the file count, the trailer's offset and a
// CRC of the trailer bytes before it.
std::string Trailer(const std::string& sPlain, const std::vector<std::string>& asContents);

// The whole package for a stub, a file table (with its payload) and a
// command table, as pack writes it: with the checksum trailer.
std::string Package(const std::string& strStub, const std::vector<Carried>& files,
                    const std::vector<Command>& commands);
// The same without the trailer, as packages were before it existed.
std::string PackageWithoutTrailer(const std::string& strStub, const std::vector<Carried>& files,
                                  const std::vector<Command>& commands);

// A record of a compressed package: its original bytes and how they are
// carried (bMethod 0: as they are; 8: strStored is a raw deflate stream).
struct Compressed {
    std::string strName;
    std::string strOriginal;
    uint8_t bMethod;
    std::string strStored;
};

// strOriginal as zlib's raw deflate at level 9 gives it (RawDeflate), and
// the record that carries it so (method 8).
Compressed Deflated(const std::string& strName, const std::string& strOriginal);
// A record carried as it is (method 0).
Compressed Stored(const std::string& strName, const std::string& strOriginal);
// The bytes of a raw deflate stream inflated by zlib; nullopt when zlib
// finds it damaged or it does not end where its bytes end.
std::optional<std::string> ZlibInflate(const std::string& strStream);

// The size table of these records: "KXSZ", then the original size (LE32)
// and the method of each.
std::string SizeTable(const std::vector<Compressed>& files);

// A compressed package as the layout states it, built without the program:
// record 0 (13 NUL bytes, type 3, the size table's length), a record per
// file with its stored size, the size table (strSizeTable when given, else
// SizeTable(files)) and the stored bytes as the payload, and the trailer with
// the CRC of the size table, of each file's original bytes and of the head.
std::string CompressedPackage(const std::string& strStub, const std::vector<Compressed>& files,
                              const std::vector<Command>& commands,
                              const std::optional<std::string>& strSizeTable = std::nullopt);

}  // namespace support

#endif
