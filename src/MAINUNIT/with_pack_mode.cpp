/*
 * Linking this definition makes RunInstaller hand "-P" arguments to PackFiles.
 */
#include "MAINUNIT/pack_mode_choice.h"

extern const bool g_bPacks = true;
