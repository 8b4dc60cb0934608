// BMP as SFML's writer (stb_image_write) makes it, byte for byte: a 54-byte header, 24-bit BGR
// rows from the bottom up, each padded to 4 bytes; alpha is blended onto magenta.

#include "image_encoders.hpp"

#include <vector>

namespace {

constexpr std::uint64_t kHeaderBytes = 14 + 40;
// The file size is an unsigned 32-bit field. Within it the signed 32-bit width and height
// fields hold any side, as every row takes at least 4 bytes.
constexpr std::uint64_t kLargestFile = 0xFFFFFFFFu;

std::uint64_t paddedRowBytes(std::uint32_t width)
{
    return (std::uint64_t{width} * 3 + 3) & ~std::uint64_t{3};
}

// As stb_image_write blends: in int arithmetic, the division truncating towards zero.
unsigned char ontoBackground(int value, int background, int alpha)
{
    return static_cast<unsigned char>(background + (value - background) * alpha / 255);
}

void toBgrOnMagenta(const unsigned char* rgba, std::uint32_t width, unsigned char* bgr)
{
    for (std::uint32_t x = 0; x < width; ++x, rgba += 4, bgr += 3) {
        const int alpha = rgba[3];
        if (alpha == 255) {
            bgr[0] = rgba[2];
            bgr[1] = rgba[1];
            bgr[2] = rgba[0];
        } else {
            bgr[0] = ontoBackground(rgba[2], 255, alpha);
            bgr[1] = ontoBackground(rgba[1], 0, alpha);
            bgr[2] = ontoBackground(rgba[0], 255, alpha);
        }
    }
}

}  // namespace

bool bmpTakes(std::uint32_t width, std::uint32_t height)
{
    return kHeaderBytes + paddedRowBytes(width) * height <= kLargestFile;
}

bool encodeBmp(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& /*choices*/)
{
    const std::uint64_t rowBytes = paddedRowBytes(width);
    unsigned char header[kHeaderBytes] = {'B', 'M'};
    putU32le(header + 2, static_cast<std::uint32_t>(kHeaderBytes + rowBytes * height));
    putU32le(header + 10, kHeaderBytes);
    putU32le(header + 14, 40);
    putU32le(header + 18, width);
    putU32le(header + 22, height);
    putU16le(header + 26, 1);   // planes
    putU16le(header + 28, 24);  // bits per pixel; compression, sizes and palette stay 0
    if (!writeBytes(out, header, sizeof header))
        return false;

    std::vector<unsigned char> encoded;
    return forBlocksBottomUp(width, height, rows, [&](const unsigned char* pixels, std::uint32_t count) {
        // Zero-filled, so the padding after each row is zeros.
        encoded.assign(rowBytes * count, 0);
        unsigned char* at = encoded.data();
        for (std::uint32_t row = count; row-- > 0; at += rowBytes)
            toBgrOnMagenta(pixels + std::uint64_t{row} * width * 4, width, at);
        return writeBytes(out, encoded.data(), encoded.size());
    });
}
