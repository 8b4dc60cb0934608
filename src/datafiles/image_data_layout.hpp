#pragma once
// What both image conversions know of the data file's layout and of the images it can hold.

#include <cstdint>
#include <limits>

constexpr std::uint64_t kImageHeaderBytes = 8;

// An image's pixel buffer, width x height x 4 bytes, must fit in 32 bits: what sf::Image could
// hold, so data files written before and read now stay symmetric in both directions.
constexpr std::uint64_t kMaxImagePixelCount = std::numeric_limits<std::uint32_t>::max() / 4;
