#pragma once
// What both image conversions know of the data file's layout and of the images it can hold.

#include "codecs/image/image_limits.hpp"

#include <cstdint>

constexpr std::uint64_t kImageHeaderBytes = 8;
