/*
 * Converts RGBA pixels in place between straight and premultiplied alpha, 4 bytes per pixel, for
 * the given number of pixels.
 */
#include "alpha.hpp"

void premultiplyRows(unsigned char* rgba, std::uint64_t pixels)
{
    for (std::uint64_t i = 0; i < pixels; ++i, rgba += 4) {
        const unsigned alpha = rgba[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned product = rgba[c] * alpha + 128;
            // Adding the high byte back and shifting again divides by 255. Colour 100 at alpha 128
            // gives 12928, then (50 + 12928) >> 8 = 50, matching 100 x 128 / 255 = 50.2.
            rgba[c] = static_cast<unsigned char>(((product >> 8) + product) >> 8);
        }
    }
}

void unpremultiplyRows(unsigned char* rgba, std::uint64_t pixels)
{
    for (std::uint64_t i = 0; i < pixels; ++i, rgba += 4) {
        const unsigned alpha = rgba[3];
        if (alpha == 0 || alpha == 255)
            continue;
        for (int c = 0; c < 3; ++c) {
            const unsigned colour = rgba[c] * 255u / alpha;
            // A colour above its alpha would pass 255. For example, 200 at alpha 100 gives 510 and
            // is stored as 255.
            rgba[c] = static_cast<unsigned char>(colour > 255 ? 255 : colour);
        }
    }
}
