/*
 * Checks the pixel limit that decoders apply before allocating, allocates images held whole, and
 * hands held RGBA pixels to a sink with the top row first.
 */
#include "decoded_image.hpp"

#include "image_limits.hpp"

#include <cstdint>
#include <new>

namespace {

// The fuzz build holds images to what fits in libFuzzer's memory limit.
#ifdef OK_FUZZ_PIXEL_LIMIT
constexpr std::uint64_t kPixelLimit = OK_FUZZ_PIXEL_LIMIT;
#else
constexpr std::uint64_t kPixelLimit = kMaxImagePixelCount;
#endif

}  // namespace

bool fitsImageLimits(std::uint64_t width, std::uint64_t height)
{
    // Bounding width first keeps kPixelLimit / width from dividing by zero and avoids computing
    // the product at all: with a limit of 100 and width 30, height may be at most 3.
    return width > 0 && height > 0 && width <= kPixelLimit && height <= kPixelLimit / width;
}

DecodedImage::DecodedImage(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height),
      pixels_(new (std::nothrow) unsigned char[std::size_t{width} * height * 4])
{
}

DecodeResult deliverRows(const unsigned char* rgba, std::uint32_t width, std::uint32_t height, ImageRowSink& sink)
{
    if (!sink.start(width, height))
        return DecodeResult::Stopped;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Stops at the first row the sink refuses, returning Stopped.
        if (!sink.putRow(y, rgba + std::size_t{y} * width * 4))
            return DecodeResult::Stopped;
    }
    return DecodeResult::Decoded;
}
