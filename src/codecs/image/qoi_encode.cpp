// QOI, our writer: 4 channels, sRGB, the same chunks the reference qoi.h chooses, so the files
// are byte for byte its own; but rows are asked for block by block and written as they are
// coded, where qoi.h codes the whole image into one buffer of up to 5 bytes a pixel.

#include "image_encoders.hpp"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned char kEndMarker[8] = {0, 0, 0, 0, 0, 0, 0, 1};
constexpr int kLongestRun = 62;

// No member initializers: the index starts all zero, alpha too, as the format has it.
struct Pixel {
    unsigned char r, g, b, a;
    bool operator==(const Pixel& other) const
    {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
};

void putU32be(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

unsigned hashOf(const Pixel& p)
{
    return (p.r * 3u + p.g * 5u + p.b * 7u + p.a * 11u) % 64u;
}

// What the chunks carry from one pixel to the next, across rows and blocks.
class ChunkCoder {
public:
    // Codes `count` pixels; `last` says these end the image, where a pending run is closed.
    unsigned char* code(const unsigned char* rgba, std::size_t count, bool last, unsigned char* out)
    {
        for (std::size_t i = 0; i < count; ++i, rgba += 4) {
            const Pixel pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
            if (pixel == previous_) {
                if (++run_ == kLongestRun || (last && i + 1 == count))
                    out = closeRun(out);
                continue;
            }
            out = closeRun(out);
            out = codeChange(pixel, out);
            previous_ = pixel;
        }
        return out;
    }

private:
    unsigned char* closeRun(unsigned char* out)
    {
        if (run_ > 0)
            *out++ = static_cast<unsigned char>(0xC0 | (run_ - 1));
        run_ = 0;
        return out;
    }

    unsigned char* codeChange(const Pixel& pixel, unsigned char* out)
    {
        const unsigned slot = hashOf(pixel);
        if (index_[slot] == pixel) {
            *out++ = static_cast<unsigned char>(slot);
            return out;
        }
        index_[slot] = pixel;
        if (pixel.a != previous_.a) {
            *out++ = 0xFF;
            *out++ = pixel.r;
            *out++ = pixel.g;
            *out++ = pixel.b;
            *out++ = pixel.a;
            return out;
        }
        const auto dr = static_cast<signed char>(pixel.r - previous_.r);
        const auto dg = static_cast<signed char>(pixel.g - previous_.g);
        const auto db = static_cast<signed char>(pixel.b - previous_.b);
        const auto drg = static_cast<signed char>(dr - dg);
        const auto dbg = static_cast<signed char>(db - dg);
        if (dr > -3 && dr < 2 && dg > -3 && dg < 2 && db > -3 && db < 2) {
            *out++ = static_cast<unsigned char>(0x40 | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2));
        } else if (drg > -9 && drg < 8 && dg > -33 && dg < 32 && dbg > -9 && dbg < 8) {
            *out++ = static_cast<unsigned char>(0x80 | (dg + 32));
            *out++ = static_cast<unsigned char>((drg + 8) << 4 | (dbg + 8));
        } else {
            *out++ = 0xFE;
            *out++ = pixel.r;
            *out++ = pixel.g;
            *out++ = pixel.b;
        }
        return out;
    }

    Pixel previous_{0, 0, 0, 255};
    Pixel index_[64] = {};
    int run_ = 0;
};

}  // namespace

bool qoiTakes(std::uint32_t, std::uint32_t)
{
    return true;  // 32-bit sides, as the data file's
}

bool encodeQoi(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& /*choices*/)
{
    unsigned char header[14] = {'q', 'o', 'i', 'f'};
    putU32be(header + 4, width);
    putU32be(header + 8, height);
    header[12] = 4;  // RGBA
    header[13] = 0;  // sRGB with linear alpha
    if (!writeBytes(out, header, sizeof header))
        return false;

    const std::uint32_t blockRows = rowsPerBlock(width, height);
    const std::size_t blockPixels = std::size_t{blockRows} * width;
    std::vector<unsigned char> pixels(blockPixels * 4);
    // At worst every pixel takes an RGBA chunk of five bytes.
    std::vector<unsigned char> coded(blockPixels * 5);
    ChunkCoder coder;
    for (std::uint32_t first = 0; first < height; first += blockRows) {
        const std::uint32_t count = std::min(blockRows, height - first);
        if (!rows(first, count, pixels.data()))
            return false;
        const unsigned char* end =
            coder.code(pixels.data(), std::size_t{count} * width, first + count == height, coded.data());
        if (!writeBytes(out, coded.data(), static_cast<std::size_t>(end - coded.data())))
            return false;
    }
    return writeBytes(out, kEndMarker, sizeof kEndMarker);
}
