// The exit statuses with which a backend ends the program before main runs.
// The main unit's "not enough memory" status is STARTUP_NO_MEMORY, so both
// report it alike.
#ifndef PLATFORM_STARTUP_STATUS_H
#define PLATFORM_STARTUP_STATUS_H

namespace plat {

enum { STARTUP_NO_MEMORY = 5 };

// The status with which the DOS entry ends on a processor older than the
// 80386 or a DOS older than 3.0 (crt0.S writes it as a literal: its code
// before that check cannot use this header).
enum { STARTUP_OLD_MACHINE = 16 };

}  // namespace plat

#endif
