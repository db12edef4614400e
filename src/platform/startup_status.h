// The exit status with which a backend ends the program when it cannot get
// the memory it needs before main runs. The main unit's "not enough memory"
// status is this value, so both report it alike.
#ifndef PLATFORM_STARTUP_STATUS_H
#define PLATFORM_STARTUP_STATUS_H

namespace plat {

enum { STARTUP_NO_MEMORY = 5 };

}  // namespace plat

#endif
