// PBM, PGM and PPM (P1 to P6), a reader of our own that streams rows. Samples are scaled to 8
// bits as round(v * 255 / maxval), halves to even as Pillow's round() does, except that 16-bit
// samples (maxval 65535) keep their top 8 bits. A file cut short is refused.

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include <cctype>
#include <vector>

namespace {

constexpr std::uint32_t kLargestMaxval = 65535;
// A number in the header or in plain data: enough digits for any 32-bit value.
constexpr int kLongestNumber = 10;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips whitespace and comments; returns the next other character, or EOF.
int nextSignificant(std::FILE* file)
{
    for (;;) {
        int c = std::fgetc(file);
        if (c == '#') {
            while (c != '\n' && c != '\r' && c != EOF)
                c = std::fgetc(file);
        }
        if (c == EOF || !isSpace(c))
            return c;
    }
}

// A decimal number; false when there is none, or it is too long. The character that ends it is
// consumed: in the header that is the single whitespace before binary data.
bool readNumber(std::FILE* file, std::uint32_t& value)
{
    int c = nextSignificant(file);
    if (c == EOF || !std::isdigit(c))
        return false;
    std::uint64_t number = 0;
    for (int digits = 0; c != EOF && std::isdigit(c); c = std::fgetc(file)) {
        if (++digits > kLongestNumber)
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > 0xFFFFFFFFu || (c != EOF && !isSpace(c) && c != '#'))
        return false;
    if (c == '#')
        std::ungetc(c, file);
    value = static_cast<std::uint32_t>(number);
    return true;
}

class SampleScale {
public:
    explicit SampleScale(std::uint32_t maxval) : maxval_(maxval) {}

    unsigned char of(std::uint32_t value) const
    {
        if (maxval_ == 255 || value >= maxval_)
            return value >= maxval_ ? 255 : static_cast<unsigned char>(value);
        if (maxval_ == kLargestMaxval)
            return static_cast<unsigned char>(value >> 8);
        const std::uint64_t twice = std::uint64_t{value} * 255 * 2;
        std::uint64_t rounded = (twice + maxval_) / (2 * std::uint64_t{maxval_});
        if ((twice + maxval_) % (2 * std::uint64_t{maxval_}) == 0 && (rounded & 1))
            --rounded;
        return static_cast<unsigned char>(rounded);
    }

private:
    std::uint32_t maxval_;
};

struct Pnm {
    int kind = 0;  // 1 to 6
    std::uint32_t width = 0, height = 0, maxval = 1;
    unsigned channels() const { return kind == 3 || kind == 6 ? 3 : 1; }
    bool bitmap() const { return kind == 1 || kind == 4; }
    bool plain() const { return kind <= 3; }
};

void store(unsigned char* out, unsigned channels, const unsigned char* samples)
{
    out[0] = samples[0];
    out[1] = samples[channels == 3 ? 1 : 0];
    out[2] = samples[channels == 3 ? 2 : 0];
    out[3] = 255;
}

// One row of a plain file: P1's digits may touch, P2 and P3 numbers are separated.
bool readPlainRow(std::FILE* file, const Pnm& pnm, const SampleScale& scale, unsigned char* rgba)
{
    const unsigned channels = pnm.channels();
    for (std::uint32_t x = 0; x < pnm.width; ++x, rgba += 4) {
        unsigned char samples[3];
        for (unsigned c = 0; c < channels; ++c) {
            if (pnm.bitmap()) {
                const int digit = nextSignificant(file);
                if (digit != '0' && digit != '1')
                    return false;
                samples[c] = digit == '1' ? 0 : 255;
                continue;
            }
            std::uint32_t value = 0;
            if (!readNumber(file, value) || value > pnm.maxval)
                return false;
            samples[c] = scale.of(value);
        }
        store(rgba, channels, samples);
    }
    return true;
}

void paintBinaryRow(const Pnm& pnm, const SampleScale& scale, const unsigned char* in, unsigned char* rgba)
{
    const unsigned channels = pnm.channels();
    const bool wide = pnm.maxval > 255;
    for (std::uint32_t x = 0; x < pnm.width; ++x, rgba += 4) {
        unsigned char samples[3];
        if (pnm.bitmap()) {
            samples[0] = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        } else {
            for (unsigned c = 0; c < channels; ++c) {
                const std::size_t at = std::size_t{x} * channels + c;
                samples[c] = scale.of(wide ? be16(in + at * 2) : in[at]);
            }
        }
        store(rgba, channels, samples);
    }
}

}  // namespace

bool sniffPnm(const unsigned char* head, std::size_t size)
{
    return size >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' && (isSpace(head[2]) || head[2] == '#');
}

DecodeResult decodePnm(std::FILE* file, ImageRowSink& sink)
{
    Pnm pnm;
    std::fgetc(file);
    pnm.kind = std::fgetc(file) - '0';
    if (!readNumber(file, pnm.width) || !readNumber(file, pnm.height))
        return DecodeResult::NotDecodable;
    if (!pnm.bitmap() && (!readNumber(file, pnm.maxval) || pnm.maxval == 0 || pnm.maxval > kLargestMaxval))
        return DecodeResult::NotDecodable;
    if (!fitsImageLimits(pnm.width, pnm.height))
        return pnm.width == 0 || pnm.height == 0 ? DecodeResult::NotDecodable : DecodeResult::TooLarge;

    const SampleScale scale(pnm.maxval);
    const std::size_t rowBytes = pnm.bitmap() ? (std::size_t{pnm.width} + 7) / 8
                                              : std::size_t{pnm.width} * pnm.channels() * (pnm.maxval > 255 ? 2 : 1);
    std::vector<unsigned char> in(pnm.plain() ? 0 : rowBytes);
    std::vector<unsigned char> rgba(std::size_t{pnm.width} * 4);
    if (!sink.start(pnm.width, pnm.height))
        return DecodeResult::Stopped;
    for (std::uint32_t y = 0; y < pnm.height; ++y) {
        if (pnm.plain()) {
            if (!readPlainRow(file, pnm, scale, rgba.data()))
                return DecodeResult::NotDecodable;
        } else {
            if (!readExactly(file, in.data(), in.size()))
                return DecodeResult::NotDecodable;
            paintBinaryRow(pnm, scale, in.data(), rgba.data());
        }
        if (!sink.putRow(y, rgba.data()))
            return DecodeResult::Stopped;
    }
    return DecodeResult::Decoded;
}
