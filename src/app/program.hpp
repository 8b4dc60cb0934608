#pragma once

// The whole program: window, frame loop, shut-down. Both platform entry points call it.
int runProgram();
