#include "support/package_builder.h"

#include "support/marker.h"

namespace support {

std::string Le16(uint16_t un)
{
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
    std::string s = sStub + PackageMarker() + Le16(static_cast<uint16_t>(asFileRecords.size()));
    for (const std::string& sRecord : asFileRecords)
        s += sRecord;
    s += Le16(static_cast<uint16_t>(asCommandRecords.size()));
    for (const std::string& sRecord : asCommandRecords)
        s += sRecord;
    return s + sPayload;
}

std::string Package(const std::string& strStub, const std::vector<Carried>& files,
                    const std::vector<Command>& commands)
{
    std::vector<std::string> asFiles, asCommands;
    std::string sPayload;
    for (const Carried& f : files) {
        asFiles.push_back(FileRecord(f.strName, static_cast<uint32_t>(f.strBytes.size())));
        sPayload += f.strBytes;
    }
    for (const Command& c : commands)
        asCommands.push_back(CommandRecord(c));
    return PackageBytes(strStub, asFiles, asCommands, sPayload);
}

}  // namespace support
