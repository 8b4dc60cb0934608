#pragma once

#include "command_line.hpp"

// Converts each file of request.sourceFolder whose target is missing or older, then each file
// saved there once it has been still for a moment, one line per file on standard output, until a
// stop signal ends the process by that signal. Returns 1 when the folder cannot be watched or
// goes away, 2 when two of its files would write one target.
int runWatch(const ConvertRequest& request);
