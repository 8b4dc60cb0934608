// Photoshop PSD, a reader of our own: the composite image of a greyscale or RGB file, 8 or 16
// bits per channel, raw or PackBits, with its alpha channel when it has one. Channels are taken
// as stored, as Pillow reads them; 16-bit samples keep their top 8 bits. The layers are skipped.

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kHeaderBytes = 26;
constexpr unsigned kMaxChannels = 56;
constexpr unsigned kGreyscale = 1;
constexpr unsigned kRgb = 3;
constexpr unsigned kRaw = 0;
constexpr unsigned kPackBits = 1;

struct Psd {
    unsigned channels = 0;
    std::uint32_t width = 0, height = 0;
    unsigned depth = 0, mode = 0;
    unsigned colourChannels() const { return mode == kRgb ? 3 : 1; }
    // The channels the composite is made of; an alpha channel follows the colour ones.
    unsigned used() const { return channels > colourChannels() ? colourChannels() + 1 : colourChannels(); }
    std::size_t rowBytes() const { return std::size_t{width} * (depth / 8); }
};

bool skipSection(std::FILE* file)
{
    unsigned char length[4];
    if (!readExactly(file, length, 4))
        return false;
    const std::optional<std::uint64_t> here = filePosition(file);
    return here && seekFile(file, *here + be32(length));
}

// Places one channel's row of samples into its lane of the RGBA row; grey goes to all three.
void placeRow(const Psd& psd, unsigned channel, const unsigned char* samples, unsigned char* rgba)
{
    const unsigned step = psd.depth / 8;
    const bool alpha = channel == psd.colourChannels();
    const bool opaque = channel == 0 && psd.used() == psd.colourChannels();
    for (std::uint32_t x = 0; x < psd.width; ++x, rgba += 4) {
        const unsigned char value = samples[std::size_t{x} * step];
        if (opaque)
            rgba[3] = 255;
        if (alpha)
            rgba[3] = value;
        else if (psd.mode == kRgb)
            rgba[channel] = value;
        else
            rgba[0] = rgba[1] = rgba[2] = value;
    }
}

// One PackBits row: literals of n + 1 bytes, runs of 1 - n copies; it must fill the row exactly.
bool unpackRow(const unsigned char* in, std::size_t inBytes, unsigned char* out, std::size_t outBytes)
{
    std::size_t i = 0;
    std::size_t o = 0;
    while (o < outBytes) {
        if (i >= inBytes)
            return false;
        const int n = static_cast<signed char>(in[i++]);
        if (n >= 0) {
            const std::size_t count = static_cast<std::size_t>(n) + 1;
            if (count > inBytes - i || count > outBytes - o)
                return false;
            std::memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            const std::size_t count = static_cast<std::size_t>(1 - n);
            if (i >= inBytes || count > outBytes - o)
                return false;
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    return true;
}

DecodeResult readRaw(std::FILE* file, const Psd& psd, DecodedImage& image)
{
    std::vector<unsigned char> samples(psd.rowBytes());
    for (unsigned channel = 0; channel < psd.used(); ++channel) {
        for (std::uint32_t y = 0; y < psd.height; ++y) {
            if (!readExactly(file, samples.data(), samples.size()))
                return DecodeResult::NotDecodable;
            placeRow(psd, channel, samples.data(), image.row(y));
        }
    }
    return DecodeResult::Decoded;
}

DecodeResult readPackBits(std::FILE* file, const Psd& psd, const std::vector<std::uint32_t>& counts, DecodedImage& image)
{
    std::vector<unsigned char> packed;
    std::vector<unsigned char> samples(psd.rowBytes());
    for (unsigned channel = 0; channel < psd.used(); ++channel) {
        for (std::uint32_t y = 0; y < psd.height; ++y) {
            packed.resize(counts[std::size_t{channel} * psd.height + y]);
            if (!readExactly(file, packed.data(), packed.size()) ||
                !unpackRow(packed.data(), packed.size(), samples.data(), samples.size()))
                return DecodeResult::NotDecodable;
            placeRow(psd, channel, samples.data(), image.row(y));
        }
    }
    return DecodeResult::Decoded;
}

}  // namespace

bool sniffPsd(const unsigned char* head, std::size_t size)
{
    return size >= kHeaderBytes && std::memcmp(head, "8BPS", 4) == 0 && be16(head + 4) == 1;
}

DecodeResult decodePsd(std::FILE* file, ImageRowSink& sink)
{
    unsigned char head[kHeaderBytes];
    if (!readExactly(file, head, sizeof head))
        return DecodeResult::NotDecodable;
    Psd psd;
    psd.channels = be16(head + 12);
    psd.height = be32(head + 14);
    psd.width = be32(head + 18);
    psd.depth = be16(head + 22);
    psd.mode = be16(head + 24);
    if ((psd.mode != kGreyscale && psd.mode != kRgb) || (psd.depth != 8 && psd.depth != 16) ||
        psd.channels < psd.colourChannels() || psd.channels > kMaxChannels || psd.width == 0 || psd.height == 0)
        return DecodeResult::NotDecodable;
    if (!fitsImageLimits(psd.width, psd.height))
        return DecodeResult::TooLarge;
    // Colour mode data, image resources, layers and masks.
    for (int section = 0; section < 3; ++section) {
        if (!skipSection(file))
            return DecodeResult::NotDecodable;
    }
    unsigned char compression[2];
    if (!readExactly(file, compression, 2))
        return DecodeResult::NotDecodable;
    const unsigned method = be16(compression);
    const std::optional<std::uint64_t> size = fileLength(file);
    const std::optional<std::uint64_t> here = filePosition(file);
    if (!size || !here || *here > *size)
        return DecodeResult::NotDecodable;
    const std::uint64_t left = *size - *here;

    // Every row's byte count comes first, for all the channels; the whole image data must be
    // in the file before the image is allocated.
    std::vector<std::uint32_t> counts;
    const std::uint64_t rows = std::uint64_t{psd.channels} * psd.height;
    if (method == kRaw) {
        if (left < std::uint64_t{psd.used()} * psd.height * psd.rowBytes())
            return DecodeResult::NotDecodable;
    } else if (method == kPackBits) {
        if (left < rows * 2)
            return DecodeResult::NotDecodable;
        std::vector<unsigned char> table(rows * 2);
        if (!readExactly(file, table.data(), table.size()))
            return DecodeResult::NotDecodable;
        counts.resize(rows);
        // A PackBits pair repeats a byte at most 128 times: a row shorter than that allows cannot
        // fill its samples, and the image it belongs to is not allocated.
        const std::uint64_t shortestRow = (psd.rowBytes() + 127) / 128 * 2;
        std::uint64_t packedBytes = 0;
        for (std::size_t i = 0; i < std::size_t{psd.used()} * psd.height; ++i) {
            counts[i] = be16(table.data() + i * 2);
            if (counts[i] < shortestRow)
                return DecodeResult::NotDecodable;
            packedBytes += counts[i];
        }
        if (left - rows * 2 < packedBytes)
            return DecodeResult::NotDecodable;
    } else {
        return DecodeResult::NotDecodable;
    }

    DecodedImage image(psd.width, psd.height);
    if (!image)
        return DecodeResult::TooLarge;
    const DecodeResult read = method == kRaw ? readRaw(file, psd, image) : readPackBits(file, psd, counts, image);
    return read == DecodeResult::Decoded ? image.deliver(sink) : read;
}
