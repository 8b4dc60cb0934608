#pragma once
// Runs a desktop dialog program (zenity or kdialog) to its end: started from an argument vector, never
// through a shell, with stdin from /dev/null and its standard output collected.

#include <string>
#include <vector>

struct DialogRun {
    int startError = 0;  // errno-style reason the program could not be started, 0 if it ran
    int exitCode = -1;   // its exit status, -1 when it did not exit normally
    int signal = 0;      // the signal that ended it, 0 when it exited
    std::string output;  // everything it wrote to standard output
};

// Blocks until the program has ended; arguments[0] is looked up on PATH.
DialogRun runDialog(const std::vector<std::string>& arguments);
