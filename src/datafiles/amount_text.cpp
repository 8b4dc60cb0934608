/*
 * Formats byte counts, audio lengths and elapsed seconds as short strings, using snprintf into
 * fixed buffers.
 */
#include "amount_text.hpp"

#include <cstdio>

std::string byteCountText(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(bytes), bytes == 1 ? "byte" : "bytes");
        return text;
    }
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    unsigned unit = 0;
    // Scaling stops at TiB, so larger counts show as thousands of TiB. For example, 1536 bytes
    // becomes 1.5 KiB.
    for (; value >= 1024 && unit < 3; ++unit)
        value /= 1024;
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string durationText(std::uint64_t frames, std::uint32_t sampleRate)
{
    // Frames are floored to whole seconds, and a rate of 0 shows 0:00. For example, 3723 seconds
    // gives 1:02:03.
    const std::uint64_t seconds = sampleRate ? frames / sampleRate : 0;
    char text[48];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
    return text;
}

std::string secondsText(double seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "in %.2f s", seconds);
    return text;
}
