#include "display_check.hpp"

// A Windows desktop session always has its display.
std::string missingDisplay()
{
    return {};
}
