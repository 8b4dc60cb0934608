#include "display_check.hpp"

// A Windows desktop session always has its display.
DisplayCheck checkDisplay()
{
    return {};
}
