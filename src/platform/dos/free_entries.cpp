// The free entries of a FAT12 or FAT16 root directory, whose size the
// drive parameter block gives (int 21h 32h): that size less the entries a
// search finds (int 21h 4Eh, 4Fh), the volume label included. Entries of
// long names, which a search does not show, are not counted.
#include "platform/dos/drive_calls.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/int21.h"
#include "platform/dos/path_text.h"
#include "platform/platform.h"

namespace plat {
namespace {

enum { ATTRIBUTES_EVERY_FILE = 0x16, ATTRIBUTE_LABEL = 0x08 };

// The entries a search of szPattern with unAttributes finds.
uint16_t CountEntries(const char* szPattern, uint16_t unAttributes)
{
    dos::FINDDATA find;
    dos::SetTransferArea(&find);
    uint16_t n = 0;
    for (int32_t lRaw = dos::FindFirst(szPattern, unAttributes); lRaw >= 0; lRaw = dos::FindNext())
        ++n;
    return n;
}

}  // namespace

int32_t freeentries(const char* szDir)
{
    if (!IsCanonicalRoot(szDir))
        return DIRECTORY_GROWS;
    uint8_t bDrive = PathDriveNumber(szDir);
    uint32_t ulBlock = dos::DriveParameterBlock(bDrive);
    dos::DISKSPACE space;
    if (ulBlock == 0 || dos::DiskSpace(bDrive, &space) < 0)
        return DIRECTORY_GROWS;
    uint16_t unSegment = static_cast<uint16_t>(ulBlock >> 16);
    uint16_t unOffset = static_cast<uint16_t>(ulBlock);
    // A block whose sector size is not the one function 36h gives describes
    // no FAT drive: DOSBox hands out such a block for its folder drives,
    // whose root would read as about 3,000 entries.
    if (dos::PeekWord(unSegment, unOffset + dos::DPB_BYTES_PER_SECTOR) != space.unBytesPerSector)
        return DIRECTORY_GROWS;
    uint16_t unRoot = dos::PeekWord(unSegment, unOffset + dos::DPB_ROOT_ENTRIES);
    if (unRoot == 0)
        return DIRECTORY_GROWS;  // FAT32: the root grows like any directory
    char achPattern[DOS_PATH_SIZE];
    if (SearchPattern(szDir, achPattern, sizeof achPattern) < 0)
        return DIRECTORY_GROWS;
    // A search for the label alone finds only the label.
    uint32_t ulUsed = CountEntries(achPattern, ATTRIBUTES_EVERY_FILE);
    ulUsed += CountEntries(achPattern, ATTRIBUTE_LABEL);
    return ulUsed >= unRoot ? 0 : static_cast<int32_t>(unRoot - ulUsed);
}

}  // namespace plat
