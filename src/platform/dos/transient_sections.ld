/* The sections of the transient code (program_layout.ld): none. A program
 * whose code is split finds the list made for it (transient_split.cpp)
 * first on its library path. */
