// The interrupt vectors the program takes (int 23h, int 24h) and gives
// back. The int 24h handler answers Fail for the whole run; the int 23h
// handler is there only while onbreak has a function.
#ifndef PLATFORM_DOS_INTERRUPT_VECTORS_H
#define PLATFORM_DOS_INTERRUPT_VECTORS_H

// Saves both vectors as DOS gave them and installs the int 24h handler.
void TakeInterruptVectors();
// Puts back both vectors as DOS gave them.
void RestoreInterruptVectors();
// Around a command: a child started by the program must not inherit the
// program's break handler (it would run with the child's registers), so
// int 23h goes back to DOS's before the exec and is taken again afterwards.
void LendBreakVector();
void TakeBreakVectorBack();

#endif
