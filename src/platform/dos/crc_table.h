// The table of plat::crc32: the remainders of the 256 byte values (1 KiB)
// in a high block of the free store, built on first use and released
// before a command runs, so that the program does not hold it meanwhile;
// the next call builds it again.
#ifndef PLATFORM_DOS_CRC_TABLE_H
#define PLATFORM_DOS_CRC_TABLE_H

#include <stdint.h>

enum { CRC_TABLE_SIZE = 256 * sizeof(uint32_t) };

extern "C" {
// The table, or null.
extern uint32_t* g_pulCrcTable;
// crc_bytes.S: fills the CRC_TABLE_SIZE bytes at pulTable with the table.
void FillCrcTable(uint32_t* pulTable);
// crc_bytes.S: plat::crc32 through g_pulCrcTable, or, when it is null,
// through a table built on the stack for the call.
uint32_t CrcBytes(uint32_t ulCrc, const void* p, uint16_t unCount);
}

// Frees the table, if it is built.
void ReleaseCrcTable();

#endif
