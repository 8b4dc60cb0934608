#pragma once
// Premultiplied alpha for games that blend that way, rounded as Pillow's RGBA <-> RGBa
// conversions round, so an asset pipeline checked against Pillow gets the same bytes.

#include <cstdint>

// Colour x alpha / 255, rounded to nearest.
void premultiplyRows(unsigned char* rgba, std::uint64_t pixels);

// Colour x 255 / alpha, rounded down and at most 255; alpha 0 and 255 keep the colour.
void unpremultiplyRows(unsigned char* rgba, std::uint64_t pixels);
