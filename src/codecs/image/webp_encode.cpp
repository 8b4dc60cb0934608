// WebP through libwebp: lossless unless a quality is asked for, every RGB value kept, under clear
// pixels too, so a data file comes back exactly (and a lossy one keeps the colours a game may
// blend from under its clear pixels). libwebp encodes from a whole picture: the rows are asked for block by block
// and packed straight into it as the ARGB words it works on, with no second copy of the image.

#include "image_encoders.hpp"

#include <webp/encode.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kLargestSide = WEBP_MAX_DIMENSION;  // 16383

// libwebp's lossless presets run from 0 (fastest) to 9 (smallest); cwebp -lossless writes what
// preset 6 does. Preset 3 came within 3 % of it on photo-like pictures and drawn art, in three
// quarters of its time on a 4096² photo; presets 1 and 2 wrote up to 12 % more on small drawn art,
// preset 0, in half the time of preset 1, a quarter more on photos and ten times more on art.
constexpr int kDefaultPreset = 3;

struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};

int writeToFile(const std::uint8_t* data, std::size_t size, const WebPPicture* picture)
{
    return writeBytes(static_cast<std::FILE*>(picture->custom_ptr), data, size) ? 1 : 0;
}

void packArgb(const unsigned char* rgba, std::size_t pixels, std::uint32_t* argb)
{
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4)
        argb[i] = std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
}

}  // namespace

bool webpTakes(std::uint32_t width, std::uint32_t height)
{
    return width <= kLargestSide && height <= kLargestSide;
}

bool encodeWebp(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows,
                const EncoderChoices& choices)
{
    WebPConfig config;
    const int preset = choices.effort == kFormatEffort ? kDefaultPreset : choices.effort;
    const bool configured = choices.quality == kFormatQuality
                                ? WebPConfigInit(&config) && WebPConfigLosslessPreset(&config, preset)
                                : WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, static_cast<float>(choices.quality));
    if (!configured)
        return false;
    config.exact = 1;
    config.thread_level = 1;
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return false;
    picture.use_argb = 1;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    if (!WebPPictureAlloc(&picture))
        return false;
    const std::unique_ptr<WebPPicture, PictureFree> owned(&picture);

    const std::uint32_t blockRows = rowsPerBlock(width, height);
    std::vector<unsigned char> pixels(std::size_t{blockRows} * width * 4);
    for (std::uint32_t first = 0; first < height; first += blockRows) {
        const std::uint32_t count = std::min(blockRows, height - first);
        if (!rows(first, count, pixels.data()))
            return false;
        for (std::uint32_t row = 0; row < count; ++row)
            packArgb(pixels.data() + std::size_t{row} * width * 4, width,
                     picture.argb + std::size_t{first + row} * static_cast<std::size_t>(picture.argb_stride));
    }
    picture.writer = writeToFile;
    picture.custom_ptr = out;
    return WebPEncode(&config, &picture) != 0;
}
