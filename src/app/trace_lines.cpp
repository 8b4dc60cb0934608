/*
 * Prints one printf-style line to standard error when the trace variable is exactly "1". The
 * variable is read once, on the first call.
 */
#include "trace_lines.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void traceLine(const char* format, ...)
{
    static const bool wanted = [] {
        const char* value = std::getenv("ORVANTIS_KELMRANE_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    if (!wanted)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}
