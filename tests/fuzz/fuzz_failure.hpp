#pragma once
// How every fuzz target reports a failed check.

#include <string>

// Ends the run with a crash libFuzzer records, the input kept as its artifact.
[[noreturn]] void fuzzFailure(const std::string& what);
