// A build tool of the host: compresses the memory image of a DOS program
// (code and initialised data, as program_image.ld links it) into a raw
// deflate stream (zopfli), and writes the linker assignments that the expanding
// entry's link needs: the image's length and the paragraphs the whole
// program takes once expanded (code plus its 64 KiB data segment).
//   deflate_image IMAGE IMAGE.map OUT.dfl OUT.ld
// Status 0, or 1 with a line on standard error. The same image always gives
// the same bytes. The expanding entry reads blocks of their own codes only,
// so a stream with a stored block or one of the fixed codes is refused.
#include <zlib.h>
#include <zopfli/zopfli.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

enum { DATA_SEGMENT_PARAS = 0x1000 };

// The value of a symbol that the map lists as "0x<value> <name> = ...", or -1.
long MapSymbol(const char* szMap, const std::string& sName)
{
    std::ifstream in(szMap);
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::istringstream ss(sLine);
        std::string sValue, sSymbol, sEquals;
        if (ss >> sValue >> sSymbol >> sEquals && sSymbol == sName && sEquals == "="
            && sValue.compare(0, 2, "0x") == 0)
            return std::stol(sValue.substr(2), nullptr, 16);
    }
    return -1;
}

// Raw deflate (no zlib header or trailer) by zopfli's exhaustive search,
// some 500 bytes shorter than zlib's level 9 here; "" on failure. At most
// two blocks: each block costs the expanding entry the building of its
// tables, and a third one saves only some 50 bytes.
std::string Deflate(const std::string& sIn)
{
    ZopfliOptions opts;
    ZopfliInitOptions(&opts);
    opts.blocksplittingmax = 2;
    unsigned char* pOut = nullptr;
    size_t nOut = 0;
    ZopfliCompress(&opts, ZOPFLI_FORMAT_DEFLATE, reinterpret_cast<const unsigned char*>(sIn.data()), sIn.size(),
                   &pOut, &nOut);
    std::string sOut(reinterpret_cast<const char*>(pOut), nOut);
    std::free(pOut);
    return sOut;
}

// Whether every block of the raw deflate stream sIn brings its own codes
// (type 2). zlib stops behind each block (Z_BLOCK), which gives where the
// next block's 3-bit header starts.
bool OnlyOwnCodes(const std::string& sIn)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    std::string sOut(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sIn.data()));
    z.avail_in = static_cast<uInt>(sIn.size());
    z.next_out = reinterpret_cast<Bytef*>(&sOut[0]);
    z.avail_out = static_cast<uInt>(sOut.size());
    bool bOwn = true;
    bool bLast = false;
    size_t nBit = 0;  // the current block's first bit
    int rc = Z_OK;
    while (rc == Z_OK && bOwn && !bLast) {
        size_t nByte = nBit / 8;
        unsigned nHeader = static_cast<unsigned char>(sIn[nByte]);
        if (nByte + 1 < sIn.size())
            nHeader |= static_cast<unsigned>(static_cast<unsigned char>(sIn[nByte + 1])) << 8;
        bOwn = ((nHeader >> (nBit % 8)) & 6) == 4;
        do
            rc = inflate(&z, Z_BLOCK);
        while (rc == Z_OK && !(z.data_type & 128));
        bLast = (z.data_type & 64) != 0;
        nBit = (sIn.size() - z.avail_in) * 8 - (z.data_type & 7);
    }
    if (rc == Z_OK)
        rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return bOwn && rc == Z_STREAM_END;
}

int Fail(const char* szWhat, const char* szName)
{
    std::fprintf(stderr, "deflate_image: %s %s\n", szWhat, szName);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return Fail("usage:", "IMAGE IMAGE.map OUT.dfl OUT.ld");
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream image;
    image << in.rdbuf();
    std::string sImage = image.str();
    if (!in || sImage.empty())
        return Fail("cannot read", argv[1]);
    long nCodeParas = MapSymbol(argv[2], "__code_paras");
    if (nCodeParas <= 0)
        return Fail("no __code_paras in", argv[2]);
    std::string sPacked = Deflate(sImage);
    if (sPacked.empty())
        return Fail("cannot compress", argv[1]);
    if (!OnlyOwnCodes(sPacked))
        return Fail("a block without codes of its own (stored or fixed) in the stream of", argv[1]);
    std::ofstream out(argv[3], std::ios::binary);
    out << sPacked;
    std::ofstream ld(argv[4]);
    ld << "__image_bytes = " << sImage.size() << ";\n"
       << "__image_total_paras = " << nCodeParas + DATA_SEGMENT_PARAS << ";\n";
    out.close();
    ld.close();
    if (!out || !ld)
        return Fail("cannot write", argv[3]);
    return 0;
}
