// Whether names exist. exists: one attribute lookup (int 21h 4300h) of the
// canonical name. findexisting: one search through the directory (int 21h
// 4Eh, 4Fh, in a transfer area of its own) however many names are asked
// for, each entry compared in the form DOS gives names, so that names match
// as open matches them; the entry found is spelt as the search gives it.
#include "platform/dos/entry_names.h"
#include "platform/dos/int21.h"
#include "platform/dos/path_text.h"
#include "platform/platform.h"

namespace plat {
namespace {

// Hidden, system and directory entries too; read-only and archived files
// are always found. A volume label is no file and is left out.
enum { ATTRIBUTES_EVERY_ENTRY = 0x16 };

}  // namespace

int exists(const char* szPath)
{
    char achPath[DOS_PATH_SIZE];
    char achCanonical[dos::CANONICAL_SIZE];
    if (CopyWithoutFinalSeparator(szPath, achPath, sizeof achPath) < 0)
        return -1;
    // The canonical form resolves ".", ".." and a bare drive; a root has no
    // directory entry of its own, so its drive's validity is the answer.
    int nFound = dos::FoundResult(dos::CanonicalName(achPath, achCanonical));
    if (nFound != 1 || IsCanonicalRoot(achCanonical))
        return nFound;
    return dos::FoundResult(dos::GetAttributes(achCanonical));
}

int findexisting(const char* szDir, const char* pNames, uint16_t nCount, size_t nStride, char* szFound,
                 size_t nFoundSize)
{
    if (szFound != nullptr && nFoundSize != 0)
        szFound[0] = '\0';
    char achPattern[DOS_PATH_SIZE];
    if (SearchPattern(szDir, achPattern, sizeof achPattern) < 0)
        return -1;
    dos::FINDDATA find;
    dos::SetTransferArea(&find);
    int nFirst = nCount;
    int32_t lRaw = dos::FindFirst(achPattern, ATTRIBUTES_EVERY_ENTRY);
    while (lRaw >= 0 && nFirst > 0) {
        // "." and ".." name the directory and its parent, never a name asked for.
        if (find.szName[0] != '.') {
            char achForm[ENTRY_FORM_SIZE];
            EntryForm(find.szName, achForm);
            int nBefore = nFirst;
            nFirst = FirstNameWithForm(achForm, pNames, nFirst, nStride);
            // A name DOS gives fits any buffer of a bare name's size.
            if (nFirst != nBefore && szFound != nullptr && nFoundSize >= sizeof find.szName)
                strcpy(szFound, find.szName);
        }
        if (nFirst > 0)
            lRaw = dos::FindNext();
    }
    return lRaw >= 0 || dos::IsEndOfSearch(lRaw) ? nFirst : -1;
}

}  // namespace plat
