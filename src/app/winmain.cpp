// The Windows entry of the GUI-subsystem executable: no console, the C runtime's arguments.

#include "program.hpp"

#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return runProgram(__argc, __argv);
}
