/*
 * Prints the failed check to stderr and aborts the process.
 */
#include "fuzz_failure.hpp"

#include <cstdio>
#include <cstdlib>

void fuzzFailure(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}
