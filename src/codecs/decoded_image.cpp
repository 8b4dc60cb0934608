#include "decoded_image.hpp"

#include "datafiles/image_data_layout.hpp"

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
    return width > 0 && height > 0 && width <= kPixelLimit && height <= kPixelLimit / width;
}

DecodedImage::DecodedImage(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height),
      pixels_(new (std::nothrow) unsigned char[std::size_t{width} * height * 4])
{
}

DecodeResult DecodedImage::deliver(ImageRowSink& sink)
{
    if (!sink.start(width_, height_))
        return DecodeResult::Stopped;
    for (std::uint32_t y = 0; y < height_; ++y) {
        if (!sink.putRow(y, row(y)))
            return DecodeResult::Stopped;
    }
    return DecodeResult::Decoded;
}

std::int64_t fileSize(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    // Past 2 GiB a 32-bit long cannot tell the end: such a file counts as large enough.
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < 0 ? INT64_MAX : end;
}
