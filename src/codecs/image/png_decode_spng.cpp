// PNG through libspng: non-interlaced images stream row by row; interlaced ones, whose passes
// revisit every row, are decoded whole.

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include "image_limits.hpp"

#include <spng.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Ancillary chunks we keep nothing of are still cached by libspng until the end; these bound
// that memory, as the image rows come from IDAT, which is streamed and never cached.
constexpr std::size_t kChunkBytesLimit = std::size_t{4} << 20;
constexpr std::size_t kChunkCacheLimit = std::size_t{8} << 20;

// tRNS becomes alpha, 16-bit samples keep their top 8 bits, and no gamma is applied.
constexpr int kFormat = SPNG_FMT_RGBA8;
constexpr int kFlags = SPNG_DECODE_TRNS;

// Deflate packs at most 1032 bytes into one (258-byte matches at 2 bits each): a file too short
// to hold its rows even so is refused before an interlaced image is allocated for it.
constexpr std::uint64_t kDeflateLargestRatio = 1032;

bool fileCanHoldRows(std::FILE* file, const spng_ihdr& header)
{
    unsigned channels = 1;
    switch (header.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR: channels = 3; break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: channels = 2; break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: channels = 4; break;
    default: break;
    }
    const std::uint64_t rowBytes = (std::uint64_t{header.width} * channels * header.bit_depth + 7) / 8;
    const std::uint64_t filtered = std::uint64_t{header.height} * (1 + rowBytes);
    const std::optional<std::uint64_t> size = fileLength(file);
    return size && *size * kDeflateLargestRatio >= filtered;
}

// 8-bit RGB with no transparent colour, the commonest PNG, is taken as stored and widened here:
// libspng's own conversion to RGBA took twice as long as this widening.
bool isOpaqueRgb8(spng_ctx* context, const spng_ihdr& header)
{
    spng_trns trns{};
    return header.color_type == SPNG_COLOR_TYPE_TRUECOLOR && header.bit_depth == 8 &&
           spng_get_trns(context, &trns) == SPNG_ECHUNKAVAIL;
}

void widenRgbToRgba(const unsigned char* rgb, std::uint32_t width, unsigned char* rgba)
{
    for (std::uint32_t x = 0; x < width; ++x, rgb += 3, rgba += 4) {
        rgba[0] = rgb[0];
        rgba[1] = rgb[1];
        rgba[2] = rgb[2];
        rgba[3] = 255;
    }
}

DecodeResult decodeRows(spng_ctx* context, const spng_ihdr& header, ImageRowSink& sink)
{
    const bool widen = isOpaqueRgb8(context, header);
    const int format = widen ? SPNG_FMT_PNG : kFormat;
    if (spng_decode_image(context, nullptr, 0, format, (widen ? 0 : kFlags) | SPNG_DECODE_PROGRESSIVE) != 0)
        return DecodeResult::NotDecodable;
    std::vector<unsigned char> row(std::size_t{header.width} * 4);
    std::vector<unsigned char> stored(widen ? std::size_t{header.width} * 3 : 0);
    std::vector<unsigned char>& decoded = widen ? stored : row;
    if (!sink.start(header.width, header.height))
        return DecodeResult::Stopped;
    for (;;) {
        spng_row_info info{};
        if (spng_get_row_info(context, &info) != 0)
            return DecodeResult::NotDecodable;
        const int status = spng_decode_row(context, decoded.data(), decoded.size());
        if (status != 0 && status != SPNG_EOI)
            return DecodeResult::NotDecodable;
        if (widen)
            widenRgbToRgba(stored.data(), header.width, row.data());
        if (!sink.putRow(info.row_num, row.data()))
            return DecodeResult::Stopped;
        if (status == SPNG_EOI)
            return info.row_num + 1 == header.height ? DecodeResult::Decoded : DecodeResult::NotDecodable;
    }
}

DecodeResult decodeWhole(spng_ctx* context, const spng_ihdr& header, ImageRowSink& sink)
{
    DecodedImage image(header.width, header.height);
    if (!image)
        return DecodeResult::TooLarge;
    const std::size_t bytes = std::size_t{header.width} * header.height * 4;
    if (spng_decode_image(context, image.row(0), bytes, kFormat, kFlags) != 0)
        return DecodeResult::NotDecodable;
    return image.deliver(sink);
}

}  // namespace

bool sniffPng(const unsigned char* head, std::size_t size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= sizeof signature && std::memcmp(head, signature, sizeof signature) == 0;
}

DecodeResult decodePng(std::FILE* file, ImageRowSink& sink)
{
    // Each IDAT chunk's CRC already proves its compressed bytes intact; the Adler-32 of the inflated
    // rows on top cost 6 % of the decoding and would catch only an encoder's fault.
    const Context context(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!context)
        return DecodeResult::TooLarge;
    spng_set_chunk_limits(context.get(), kChunkBytesLimit, kChunkCacheLimit);
    // Neither side may exceed the pixel count limit; their product is checked below.
    spng_set_image_limits(context.get(), kMaxImagePixelCount, kMaxImagePixelCount);
    if (spng_set_png_file(context.get(), file) != 0)
        return DecodeResult::NotDecodable;
    spng_ihdr header{};
    if (spng_get_ihdr(context.get(), &header) != 0)
        return DecodeResult::NotDecodable;
    if (!fitsImageLimits(header.width, header.height))
        return DecodeResult::TooLarge;
    if (!fileCanHoldRows(file, header))
        return DecodeResult::NotDecodable;
    return header.interlace_method == SPNG_INTERLACE_NONE ? decodeRows(context.get(), header, sink)
                                                          : decodeWhole(context.get(), header, sink);
}
