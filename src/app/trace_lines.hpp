#pragma once
// What the window's batch and watch did, one line each on standard error, for scripts and tests
// that drive the window. Printed only when ORVANTIS_KELMRANE_TRACE=1: a person who starts the
// window from a terminal sees nothing there but what they should act on.

void traceLine(const char* format, ...);
