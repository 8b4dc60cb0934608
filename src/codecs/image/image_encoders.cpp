#include "image_encoder.hpp"

#include "image_encoders.hpp"

#include <algorithm>
#include <cctype>

namespace {

// Adding a format is one file and one row here.
const ImageEncoder kEncoders[] = {
    {".png", false, false, pngTakes, encodePng},
    {".jpg", true, false, jpegTakes, encodeJpeg},
    {".jpeg", true, false, jpegTakes, encodeJpeg},
    {".bmp", false, false, bmpTakes, encodeBmp},
    {".tga", false, false, tgaTakes, encodeTga},
    {".qoi", false, false, qoiTakes, encodeQoi},
    {".webp", true, true, webpTakes, encodeWebp},
    {".tif", false, false, tiffTakes, encodeTiff},
    {".tiff", false, false, tiffTakes, encodeTiff},
};

// Big enough that a read or a write per block costs nothing, small enough to stay in the cache.
constexpr std::uint64_t kBlockBytes = std::uint64_t{1} << 20;

}  // namespace

const ImageEncoder* encoderForExtension(const std::string& extension)
{
    std::string lower = extension;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const ImageEncoder& encoder : kEncoders)
        if (lower == encoder.extension)
            return &encoder;
    return nullptr;
}

std::uint32_t rowsPerBlock(std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t rowBytes = std::uint64_t{width} * 4;
    const std::uint64_t rows = std::max<std::uint64_t>(1, kBlockBytes / std::max<std::uint64_t>(rowBytes, 1));
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, height));
}
