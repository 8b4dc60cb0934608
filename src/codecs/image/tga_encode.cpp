// TGA as SFML's writer (stb_image_write) makes it, byte for byte: run-length encoded 32-bit BGRA,
// rows from the bottom up, runs never crossing a row, and its own way of ending a raw packet.

#include "image_encoders.hpp"

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kLargestSide = 0xFFFF;  // the header's sides are 16-bit
constexpr std::uint32_t kLongestPacket = 128;

bool samePixel(const unsigned char* a, const unsigned char* b)
{
    return std::memcmp(a, b, 4) == 0;
}

unsigned char* putBgra(const unsigned char* rgba, unsigned char* out)
{
    out[0] = rgba[2];
    out[1] = rgba[1];
    out[2] = rgba[0];
    out[3] = rgba[3];
    return out + 4;
}

// One row as packets; returns the end of what was written. A raw packet grows while each pixel
// differs from the one two before it, the comparison stb_image_write makes, so its files match.
unsigned char* encodeRow(const unsigned char* row, std::uint32_t width, unsigned char* out)
{
    std::uint32_t length = 0;
    for (std::uint32_t i = 0; i < width; i += length) {
        const unsigned char* begin = row + std::size_t{i} * 4;
        bool repeated = false;
        length = 1;
        if (i + 1 < width) {
            ++length;
            repeated = samePixel(begin, begin + 4);
            if (!repeated) {
                const unsigned char* previous = begin;
                for (std::uint32_t k = i + 2; k < width && length < kLongestPacket; ++k) {
                    if (samePixel(previous, row + std::size_t{k} * 4)) {
                        --length;
                        break;
                    }
                    previous += 4;
                    ++length;
                }
            } else {
                for (std::uint32_t k = i + 2; k < width && length < kLongestPacket; ++k) {
                    if (!samePixel(begin, row + std::size_t{k} * 4))
                        break;
                    ++length;
                }
            }
        }
        if (repeated) {
            *out++ = static_cast<unsigned char>(0x80 | (length - 1));
            out = putBgra(begin, out);
        } else {
            *out++ = static_cast<unsigned char>(length - 1);
            for (std::uint32_t k = 0; k < length; ++k)
                out = putBgra(begin + std::size_t{k} * 4, out);
        }
    }
    return out;
}

}  // namespace

bool tgaTakes(std::uint32_t width, std::uint32_t height)
{
    return width <= kLargestSide && height <= kLargestSide;
}

bool encodeTga(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& /*choices*/)
{
    unsigned char header[18] = {};
    header[2] = 10;  // run-length encoded true colour, no colour map
    putU16le(header + 12, width);
    putU16le(header + 14, height);
    header[16] = 32;  // bits per pixel
    header[17] = 8;   // alpha bits; origin at the bottom left
    if (!writeBytes(out, header, sizeof header))
        return false;

    // At worst every packet holds one pixel (A B A B ... ends each raw packet after one), so a
    // row takes five bytes a pixel.
    const std::size_t worstRow = std::size_t{width} * 5;
    std::vector<unsigned char> encoded(worstRow * rowsPerBlock(width, height));
    return forBlocksBottomUp(width, height, rows, [&](const unsigned char* pixels, std::uint32_t count) {
        unsigned char* end = encoded.data();
        for (std::uint32_t row = count; row-- > 0;)
            end = encodeRow(pixels + std::size_t{row} * width * 4, width, end);
        return writeBytes(out, encoded.data(), static_cast<std::size_t>(end - encoded.data()));
    });
}
