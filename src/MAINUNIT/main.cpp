#include "MAINUNIT/command_line.h"

int main(int argc, char** argv)
{
    return RunInstaller(argc, argv);
}
