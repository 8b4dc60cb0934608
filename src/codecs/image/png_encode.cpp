// PNG through libspng (zlib inside): 8-bit RGBA, not interlaced, rows streamed into the encoder.

#include "image_encoders.hpp"

#include <spng.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;  // the PNG header's limit for each side

// Chosen by measurement on photo-like and flat images: the average filter alone, then zlib's
// fastest level, gives smaller files than SFML's writer in a fifth of its time. Trying every
// filter per row gained nothing on photos and doubled the filtering time; zlib's RLE strategy
// is as fast but loses repeats farther than a pixel away (tiled artwork grows sevenfold).
constexpr int kCompressionLevel = 1;
constexpr int kFilters = SPNG_FILTER_CHOICE_AVG;

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

bool pngTakes(std::uint32_t width, std::uint32_t height)
{
    return width <= kLargestSide && height <= kLargestSide;
}

bool encodePng(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& /*choices*/)
{
    const std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context)
        return false;
    spng_ihdr header = {};
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_set_png_file(context.get(), out) != 0 || spng_set_ihdr(context.get(), &header) != 0 ||
        spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel) != 0 ||
        spng_set_option(context.get(), SPNG_FILTER_CHOICE, kFilters) != 0 ||
        spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0)
        return false;

    const std::size_t rowBytes = std::size_t{width} * 4;
    const std::uint32_t blockRows = rowsPerBlock(width, height);
    std::vector<unsigned char> pixels(rowBytes * blockRows);
    for (std::uint32_t first = 0; first < height; first += blockRows) {
        const std::uint32_t count = std::min(blockRows, height - first);
        if (!rows(first, count, pixels.data()))
            return false;
        for (std::uint32_t row = 0; row < count; ++row) {
            // The last row also writes the end of the file and answers SPNG_EOI.
            const int status = spng_encode_row(context.get(), pixels.data() + row * rowBytes, rowBytes);
            if (status != 0 && !(status == SPNG_EOI && first + row + 1 == height))
                return false;
        }
    }
    return true;
}
