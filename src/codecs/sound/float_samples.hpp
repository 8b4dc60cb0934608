#pragma once
// A decoder's float output as 16-bit samples: rounded to the nearest step and clipped, without the
// noise-shaped dither of opusfile's own 16-bit output, which no other decoder's output matches.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

inline void floatToSamples(const float* decoded, std::size_t count, std::int16_t* samples)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = std::nearbyint(decoded[i] * 32768.0f);
        samples[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
}
