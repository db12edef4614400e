/*
 * Assembles package images in memory as strings. Small helpers make fixed-width integers and
 * records, PackageBytes puts them in order behind the stub and marker, and a checksum trailer is
 * computed over the result. Plain packages take their checksums from the carried bytes, while
 * compressed ones take them from the original bytes and put a size table first. Counts are cast to
 * 16 bits and sizes to 32, so callers must stay within those ranges.
 */
#include "support/package_builder.h"

#include "support/marker.h"
#include "support/raw_deflate.h"

namespace support {

std::string Le16(uint16_t un)
{
    // Low byte first: 0x1234 gives 34 12. The braces make a string of exactly two characters, so
    // zero bytes are kept.
    return std::string{static_cast<char>(un & 0xFF), static_cast<char>(un >> 8)};
}

std::string Le32(uint32_t ul)
{
    return Le16(static_cast<uint16_t>(ul & 0xFFFF)) + Le16(static_cast<uint16_t>(ul >> 16));
}

namespace {

// sValue cut to leave room for its zero, then zero-filled to nWidth bytes.
std::string Field(const std::string& sValue, size_t nWidth)
{
    // With nWidth 13 a name keeps at most 12 characters, and the resize adds at least one zero.
    // nWidth must not be 0.
    std::string s = sValue.substr(0, nWidth - 1);
    s.resize(nWidth, '\0');
    return s;
}

}  // namespace

std::string FileRecord(const std::string& sName, uint32_t ulSize)
{
    return Field(sName, 13) + Le16(2) + Le32(ulSize);
}

std::string CommandRecord(const Command& cmd)
{
    return Field(cmd.strDisk, 256) + Field(cmd.strNeed, 256) + Field(cmd.strLine, 64);
}

std::string PackageBytes(const std::string& sStub, const std::vector<std::string>& asFileRecords,
                         const std::vector<std::string>& asCommandRecords, const std::string& sPayload)
{
    // The counts come from the vectors, while the records go in as given, whatever their length.
    std::string s = sStub + PackageMarker() + Le16(static_cast<uint16_t>(asFileRecords.size()));
    for (const std::string& sRecord : asFileRecords)
        s += sRecord;
    s += Le16(static_cast<uint16_t>(asCommandRecords.size()));
    for (const std::string& sRecord : asCommandRecords)
        s += sRecord;
    return s + sPayload;
}

uint32_t Crc32(const std::string& s)
{
    // Starts from all ones and inverts at the end, so an empty string gives 0. The loop reads
    // unsigned char because a sign-extended byte from 0x80 up would disturb the upper 24 bits.
    uint32_t ul = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        ul ^= c;
        for (int k = 0; k < 8; ++k)
            ul = (ul & 1u) != 0 ? (ul >> 1) ^ 0xEDB88320u : ul >> 1;
    }
    return ~ul;
}

size_t TrailerSize(size_t nFiles)
{
    // The fixed 22 bytes are the first tag (4), the head's CRC (4) and the footer (4 + 2 + 4 + 4).
    // Two files give 30.
    return 22 + 4 * nFiles;
}

std::string Trailer(const std::string& sPlain, const std::vector<std::string>& asContents)
{
    // The payload's length marks where the head ends, so asContents must add up to exactly the
    // payload at the end of sPlain.
    size_t nPayload = 0;
    for (const std::string& s : asContents)
        nPayload += s.size();
    std::string t = "KXCK";
    for (const std::string& s : asContents)
        t += Le32(Crc32(s));
    t += Le32(Crc32(sPlain.substr(0, sPlain.size() - nPayload)));
    // The trailer is appended directly to sPlain, so its offset equals sPlain's size.
    t += "KXCK" + Le16(static_cast<uint16_t>(asContents.size())) + Le32(static_cast<uint32_t>(sPlain.size()));
    return t + Le32(Crc32(t));
}

std::string Package(const std::string& strStub, const std::vector<Carried>& files,
                    const std::vector<Command>& commands)
{
    std::vector<std::string> asContents;
    for (const Carried& f : files)
        asContents.push_back(f.strBytes);
    const std::string sPlain = PackageWithoutTrailer(strStub, files, commands);
    return sPlain + Trailer(sPlain, asContents);
}

std::string PackageWithoutTrailer(const std::string& strStub, const std::vector<Carried>& files,
                                  const std::vector<Command>& commands)
{
    std::vector<std::string> asFiles, asCommands;
    std::string sPayload;
    // Records and payload grow in one loop, since the payload has no separators and a file's place
    // follows from the sizes before it.
    for (const Carried& f : files) {
        asFiles.push_back(FileRecord(f.strName, static_cast<uint32_t>(f.strBytes.size())));
        sPayload += f.strBytes;
    }
    for (const Command& c : commands)
        asCommands.push_back(CommandRecord(c));
    return PackageBytes(strStub, asFiles, asCommands, sPayload);
}

Compressed Deflated(const std::string& strName, const std::string& strOriginal)
{
    return {strName, strOriginal, 8, RawDeflate(strOriginal)};
}

Compressed Stored(const std::string& strName, const std::string& strOriginal)
{
    return {strName, strOriginal, 0, strOriginal};
}

std::optional<std::string> ZlibInflate(const std::string& strStream)
{
    std::string strOut;
    if (!RawInflate(strStream, &strOut))
        return std::nullopt;
    return strOut;
}

std::string SizeTable(const std::vector<Compressed>& files)
{
    std::string s = "KXSZ";
    // Five bytes a file after the four-byte tag: two files make a table of 14 bytes.
    for (const Compressed& f : files)
        s += Le32(static_cast<uint32_t>(f.strOriginal.size())) + std::string(1, static_cast<char>(f.bMethod));
    return s;
}

std::string CompressedPackage(const std::string& strStub, const std::vector<Compressed>& files,
                              const std::vector<Command>& commands, const std::optional<std::string>& strSizeTable)
{
    // A table passed in also supplies the length in record 0 and the first CRC, so even a
    // malformed table sits in a package whose checksums agree with it.
    const std::string strSizes = strSizeTable.value_or(SizeTable(files));
    // Built by hand because FileRecord writes type 2.
    std::vector<std::string> asFiles = {std::string(13, '\0') + Le16(3)
                                        + Le32(static_cast<uint32_t>(strSizes.size()))};
    std::vector<std::string> asCommands;
    std::string strPayload = strSizes;
    std::vector<uint32_t> aulCrc = {Crc32(strSizes)};
    for (const Compressed& f : files) {
        // The record holds the stored size, but the CRC below covers the original bytes. Trailer()
        // takes both from the same strings, so it cannot serve here.
        asFiles.push_back(FileRecord(f.strName, static_cast<uint32_t>(f.strStored.size())));
        strPayload += f.strStored;
        aulCrc.push_back(Crc32(f.strOriginal));
    }
    for (const Command& c : commands)
        asCommands.push_back(CommandRecord(c));
    const std::string strPlain = PackageBytes(strStub, asFiles, asCommands, strPayload);
    std::string t = "KXCK";
    for (uint32_t ul : aulCrc)
        t += Le32(ul);
    t += Le32(Crc32(strPlain.substr(0, strPlain.size() - strPayload.size())));
    // The count includes record 0: two files give 3.
    t += "KXCK" + Le16(static_cast<uint16_t>(aulCrc.size())) + Le32(static_cast<uint32_t>(strPlain.size()));
    return strPlain + t + Le32(Crc32(t));
}

}  // namespace support
