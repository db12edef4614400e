// Where the user stood when the commands began: the current drive and the
// current directories of it and of the target drive. A command may leave
// them elsewhere (a CD into a level the run made, which DOS then cannot
// remove); the end of the command run and a break set them back before the
// clean-up. Kept in a static record, so a break handler needs no free store.
#ifndef UNPACK_ENTRY_DRIVES_H
#define UNPACK_ENTRY_DRIVES_H

// Takes the current drive nEntryDrive (0 = A) and the current directories
// of it and of the drive chTarget names (a letter in either case; '\0' for
// none).
void KeepEntryDrives(int nEntryDrive, char chTarget);

// Makes each kept directory current on its drive again and the kept drive
// the current one, then forgets them; nothing when none are kept. Quiet:
// what cannot be set back (a directory gone, a disk changed) stays as it
// is. A break may arrive meanwhile and call it again.
void RestoreEntryDrives();

#endif
