#include "package_bytes.h"

#include <stdio.h>
#include <zlib.h>

namespace e2e {

std::string PlaceholderStub()
{
    return std::string("MZ\x90\x00stub\x00\xff\r\n\x1a", 14);
}

std::string Pattern(size_t n, uint32_t ulSeed)
{
    std::string s(n, '\0');
    uint32_t x = ulSeed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x & 0xFF);
    }
    return s;
}

std::string RawDeflate(const std::string& strOriginal)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string s(deflateBound(&z, static_cast<uLong>(strOriginal.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strOriginal.data()));
    z.avail_in = static_cast<uInt>(strOriginal.size());
    z.next_out = reinterpret_cast<Bytef*>(&s[0]);
    z.avail_out = static_cast<uInt>(s.size());
    deflate(&z, Z_FINISH);
    s.resize(z.total_out);
    deflateEnd(&z);
    return s;
}

Compressed Deflated(const std::string& strName, const std::string& strOriginal)
{
    return {strName, strOriginal, 8, RawDeflate(strOriginal)};
}

Compressed Stored(const std::string& strName, const std::string& strOriginal)
{
    return {strName, strOriginal, 0, strOriginal};
}

std::optional<std::string> RawInflate(const std::string& strStream)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strStream.data()));
    z.avail_in = static_cast<uInt>(strStream.size());
    std::string strOut;
    int rc = Z_OK;
    while (rc == Z_OK) {
        char ab[65536];
        z.next_out = reinterpret_cast<Bytef*>(ab);
        z.avail_out = sizeof ab;
        rc = inflate(&z, Z_NO_FLUSH);
        strOut.append(ab, sizeof ab - z.avail_out);
    }
    bool bWhole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!bWhole)
        return std::nullopt;
    return strOut;
}

std::string SizeTable(const std::vector<Compressed>& files)
{
    std::string s = "KXSZ";
    for (const Compressed& f : files)
        s += Le32(static_cast<uint32_t>(f.strOriginal.size())) + std::string(1, static_cast<char>(f.bMethod));
    return s;
}

std::string CompressedPackage(const std::string& strStub, const std::vector<Compressed>& files,
                              const std::vector<Command>& commands, const std::optional<std::string>& strSizeTable)
{
    const std::string strSizes = strSizeTable.value_or(SizeTable(files));
    std::vector<std::string> asFiles = {std::string(13, '\0') + Le16(3)
                                        + Le32(static_cast<uint32_t>(strSizes.size()))};
    std::vector<std::string> asCommands;
    std::string strPayload = strSizes;
    std::vector<uint32_t> aulCrc = {Crc32(strSizes)};
    for (const Compressed& f : files) {
        asFiles.push_back(FileRecord(f.strName, static_cast<uint32_t>(f.strStored.size())));
        strPayload += f.strStored;
        aulCrc.push_back(Crc32(f.strOriginal));
    }
    for (const Command& c : commands)
        asCommands.push_back(CommandRecord(c));
    const std::string strPlain = support::PackageBytes(strStub, asFiles, asCommands, strPayload);
    std::string t = "KXCK";
    for (uint32_t ul : aulCrc)
        t += Le32(ul);
    t += Le32(Crc32(strPlain.substr(0, strPlain.size() - strPayload.size())));
    t += "KXCK" + Le16(static_cast<uint16_t>(aulCrc.size())) + Le32(static_cast<uint32_t>(strPlain.size()));
    return strPlain + t + Le32(Crc32(t));
}

std::string TaggedStub()
{
    std::string s = "MZ" + std::string(26, '\x01') + "KXD8" + "tagged stub";
    return s;
}

::testing::AssertionResult SameBytes(const std::string& strExpected,
                                     const std::string& strActual)
{
    if (strExpected == strActual)
        return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < strExpected.size() && i < strActual.size() && strExpected[i] == strActual[i])
        ++i;
    char szDetail[160];
    if (i < strExpected.size() && i < strActual.size())
        snprintf(szDetail, sizeof szDetail, "first difference at offset %zu: expected 0x%02x, got 0x%02x",
                 i, static_cast<unsigned char>(strExpected[i]),
                 static_cast<unsigned char>(strActual[i]));
    else
        snprintf(szDetail, sizeof szDetail, "one is a prefix of the other up to offset %zu", i);
    return ::testing::AssertionFailure() << "expected " << strExpected.size() << " bytes, got "
                                         << strActual.size() << " bytes; " << szDetail;
}

}  // namespace e2e
