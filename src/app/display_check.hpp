#pragma once
// Whether the window can be made at all. SFML aborts the whole process when it cannot open the
// display, so the program asks first and ends with a line that says what is missing instead.

#include <string>

// Empty when a window can be opened; otherwise one line for standard error saying why not and
// how to get a window.
std::string missingDisplay();
