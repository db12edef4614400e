// Whether this program packs: a choice of the build, which links one of
// with_pack_mode.cpp (the host program, PACK.EXE) and without_pack_mode.cpp
// (PACKZ.EXE, the stub of compressed packages, which no DOS program can
// make). Where it is false, "-P" is refused and the whole-program link
// leaves pack mode out.
#ifndef MAINUNIT_PACK_MODE_CHOICE_H
#define MAINUNIT_PACK_MODE_CHOICE_H

extern const bool g_bPacks;

#endif
