// Radiance HDR (RGBE), a reader of our own that streams scanlines, flat or run-length encoded.
// Colours are mapped to 8 bits as stb_image maps them (gamma 1/2.2, scale 1), so files convert
// as they did before; a run that cannot advance, as in a cut file, is refused.

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Header lines longer than this keep only their first kLongestLine characters, so a line without a
// newline cannot grow the string unbounded.
constexpr std::size_t kLongestLine = 1024;
// Only widths in this range can begin a run-length scanline; the largest is what the 15 width bits
// of a scanline's start can hold, since the top bit of start[2] must be clear.
constexpr std::uint32_t kSmallestRleWidth = 8;
constexpr std::uint32_t kLargestRleWidth = 0x7FFF;

// Reads one header line without its newline; longer lines are cut, an end of file fails.
bool readLine(std::FILE* file, std::string& line)
{
    line.clear();
    for (;;) {
        const int c = std::fgetc(file);
        // An end of file before the newline fails even after characters were read, so a header cut
        // mid-line is refused.
        if (c == EOF)
            return false;
        if (c == '\n')
            return true;
        if (line.size() < kLongestLine)
            line.push_back(static_cast<char>(c));
    }
}

bool parseSize(const std::string& line, std::uint32_t& width, std::uint32_t& height)
{
    unsigned long h = 0;
    unsigned long w = 0;
    char end = 0;
    // sscanf returns 2 only when nothing follows the width, because a trailing character would
    // fill end: "-Y 512 +X 768" gives height 512 and width 768, while trailing text or another
    // orientation is refused.
    if (std::sscanf(line.c_str(), "-Y %lu +X %lu%c", &h, &w, &end) != 2 || h > 0xFFFFFFFFul || w > 0xFFFFFFFFul)
        return false;
    height = static_cast<std::uint32_t>(h);
    width = static_cast<std::uint32_t>(w);
    return true;
}

// The 8-bit value of each mantissa under each exponent, filled in as exponents are met.
class ToneMap {
public:
    unsigned char of(unsigned mantissa, unsigned exponent)
    {
        Row& row = rows_[exponent];
        if (!row.filled)
            fill(row, exponent);
        return row.value[mantissa];
    }

private:
    struct Row {
        bool filled = false;
        std::array<unsigned char, 256> value{};
    };

    static void fill(Row& row, unsigned exponent)
    {
        row.filled = true;
        // factor is 2^(exponent - 136): mantissa 64 under exponent 129 is 0.5, which raised to
        // 1/2.2 is about 0.73, and times 255 plus 0.5 truncates to 186; exponent 0 keeps the row's
        // zeros, which is black.
        if (exponent == 0)
            return;
        const float factor = static_cast<float>(std::ldexp(1.0, static_cast<int>(exponent) - (128 + 8)));
        const double gamma = static_cast<double>(1.0f / 2.2f);
        for (unsigned m = 0; m < 256; ++m) {
            const float linear = static_cast<float>(m) * factor;
            float z = static_cast<float>(std::pow(static_cast<double>(linear), gamma)) * 255 + 0.5f;
            // Clamping before the cast keeps bright pixels, such as mantissa 255 under exponent
            // 140, at 255 rather than overflowing the byte.
            z = z < 0 ? 0 : z > 255 ? 255 : z;
            row.value[m] = static_cast<unsigned char>(static_cast<int>(z));
        }
    }

    std::array<Row, 256> rows_;
};

// A new-style run-length scanline: each of the four components on its own, in runs and dumps.
bool readRleScanline(std::FILE* file, std::uint32_t width, unsigned char* rgbe)
{
    for (unsigned component = 0; component < 4; ++component) {
        std::uint32_t x = 0;
        while (x < width) {
            const int count = std::fgetc(file);
            if (count == EOF || count == 0 || count == 128)
                return false;
            // Counts above 128 repeat the next byte count - 128 times, so 0x83 0x40 sets this
            // component of three pixels to 0x40; smaller counts are followed by that many literal
            // bytes.
            if (count > 128) {
                const int value = std::fgetc(file);
                const std::uint32_t run = static_cast<std::uint32_t>(count - 128);
                // width - x cannot underflow since x < width, and refusing a longer run keeps
                // writes inside the scanline.
                if (value == EOF || run > width - x)
                    return false;
                for (std::uint32_t i = 0; i < run; ++i)
                    rgbe[(x++) * 4 + component] = static_cast<unsigned char>(value);
            } else {
                const std::uint32_t dump = static_cast<std::uint32_t>(count);
                if (dump > width - x)
                    return false;
                for (std::uint32_t i = 0; i < dump; ++i) {
                    const int value = std::fgetc(file);
                    if (value == EOF)
                        return false;
                    rgbe[(x++) * 4 + component] = static_cast<unsigned char>(value);
                }
            }
        }
    }
    return true;
}

bool readScanline(std::FILE* file, std::uint32_t width, unsigned char* rgbe)
{
    // Widths outside the run-length range are always stored flat, width x 4 bytes.
    if (width < kSmallestRleWidth || width > kLargestRleWidth)
        return readExactly(file, rgbe, std::size_t{width} * 4);
    unsigned char start[4];
    if (!readExactly(file, start, 4))
        return false;
    // A run-length scanline starts 2, 2 and then the width in big-endian order, so width 300
    // starts 02 02 01 2C.
    if (start[0] == 2 && start[1] == 2 && !(start[2] & 0x80)) {
        if (((std::uint32_t{start[2]} << 8) | start[3]) != width)
            return false;
        return readRleScanline(file, width, rgbe);
    }
    // A flat scanline: what was read is its first pixel.
    std::memcpy(rgbe, start, 4);
    return readExactly(file, rgbe + 4, (std::size_t{width} - 1) * 4);
}

}  // namespace

bool sniffHdr(const unsigned char* head, std::size_t size)
{
    return (size >= 11 && std::memcmp(head, "#?RADIANCE\n", 11) == 0) ||
           (size >= 7 && std::memcmp(head, "#?RGBE\n", 7) == 0);
}

DecodeResult decodeHdr(std::FILE* file, ImageRowSink& sink)
{
    std::string line;
    bool rgbeFormat = false;
    // The first line is the signature sniffHdr matched; header lines follow up to an empty one,
    // and the format line must be among them.
    if (!readLine(file, line))
        return DecodeResult::NotDecodable;
    for (;;) {
        if (!readLine(file, line))
            return DecodeResult::NotDecodable;
        if (line.empty())
            break;
        if (line == "FORMAT=32-bit_rle_rgbe")
            rgbeFormat = true;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!rgbeFormat || !readLine(file, line) || !parseSize(line, width, height))
        return DecodeResult::NotDecodable;
    if (!fitsImageLimits(width, height))
        return width == 0 || height == 0 ? DecodeResult::NotDecodable : DecodeResult::TooLarge;

    std::vector<unsigned char> rgbe(std::size_t{width} * 4);
    std::vector<unsigned char> rgba(std::size_t{width} * 4);
    ToneMap toneMap;
    if (!sink.start(width, height))
        return DecodeResult::Stopped;
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!readScanline(file, width, rgbe.data()))
            return DecodeResult::NotDecodable;
        for (std::size_t x = 0; x < width; ++x) {
            // The pixel's one exponent byte scales all three mantissas; alpha is always opaque.
            const unsigned exponent = rgbe[x * 4 + 3];
            for (unsigned c = 0; c < 3; ++c)
                rgba[x * 4 + c] = toneMap.of(rgbe[x * 4 + c], exponent);
            rgba[x * 4 + 3] = 255;
        }
        if (!sink.putRow(y, rgba.data()))
            return DecodeResult::Stopped;
    }
    return DecodeResult::Decoded;
}
