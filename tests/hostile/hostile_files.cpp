/*
 * Builds four RGBA bytes per pixel from separate wrapping formulas of the index, with every third
 * pixel's alpha at 255.
 */
#include "hostile_files.hpp"

Bytes knownPixels(std::size_t pixelCount)
{
    Bytes pixels;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        pixels.push_back(static_cast<unsigned char>(i * 37 + 11));
        pixels.push_back(static_cast<unsigned char>(255 - i * 23));
        pixels.push_back(static_cast<unsigned char>(i * 101 + 70));
        pixels.push_back(static_cast<unsigned char>(i % 3 == 0 ? 255 : i * 53));
    }
    return pixels;
}
