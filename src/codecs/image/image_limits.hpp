#pragma once
// The largest image any decoder delivers, checked from the header before anything is allocated.

#include <cstdint>
#include <limits>

// An image's pixel buffer, width x height x 4 bytes, must fit in 32 bits: what sf::Image could
// hold, so data files written before and read now stay symmetric in both directions.
constexpr std::uint64_t kMaxImagePixelCount = std::numeric_limits<std::uint32_t>::max() / 4;
