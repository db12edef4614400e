// Shared pieces of the fuzz targets: an invariant check that stops the run
// with a message (libFuzzer saves the input that broke it), a reader over
// the fuzzer's bytes, and snapshots of the fake file system.
#ifndef TESTS_FUZZ_FUZZ_SUPPORT_H
#define TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace fuzz {

// Stops the process with szWhat when bHolds is false.
void Require(bool bHolds, const char* szWhat);

// Takes bytes off the front of the fuzzer's input; past its end every
// value is 0 and the rest is empty.
class Input {
public:
    Input(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}
    uint8_t Byte();
    // The bytes not taken yet, all of them.
    std::string Rest();

private:
    const uint8_t* m_pData;
    size_t m_nSize;
};

// Every file of the fake, by its name as first created, with its bytes.
std::map<std::string, std::string> Files();

// No handle, text stream or block of the free store is left over.
void RequireNothingLeft();

// Lines on the fake's standard error (a last line without LF counts).
size_t ErrorLines();

}  // namespace fuzz

#endif
