#pragma once
// Whether the window can be made at all. SFML aborts the whole process when it cannot open the
// display, so the program asks first and ends with a line that says what is missing instead.

#include <memory>
#include <string>

struct DisplayCheck {
    // Empty when a window can be opened; otherwise one line for standard error saying why not
    // and how to get a window.
    std::string missing;
    // The check's own connection, to be held until the window has its own: a fresh X server
    // (xvfb-run's) resets itself when its last client leaves, and a connection made during the
    // reset fails.
    std::shared_ptr<void> connection;
};

DisplayCheck checkDisplay();
