#pragma once
// Looking at many files' first bytes: each look waits on the file's opening more than on the
// processor, so a few threads keep several in flight. The listing and the watch both use it.

#include <cstddef>
#include <functional>

// Calls check(i) once for every i below count, on several threads, this one among them, and
// returns when all have returned. check must be safe to call from several threads at once.
void checkEachFile(std::size_t count, const std::function<void(std::size_t)>& check);
