#include "MAINUNIT/run_installer.h"

// Only a wrapper: the whole program lies in RunInstaller, so that unit tests
// can run it with argument vectors of their own, and the backend's start-up
// (crt0 and startup.cpp on DOS) is the only code around it.
int main(int argc, char** argv)
{
    return RunInstaller(argc, argv);
}
