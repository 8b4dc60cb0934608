#pragma once

// The whole program: window, frame loop, shut-down. Both platform entry points call it with the C
// runtime's argument count and vector, which it ignores: there is no command line.
int runProgram(int argc, char** argv);
