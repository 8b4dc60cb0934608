#include "image_encoder.hpp"

#include "image_encoders.hpp"

#include <algorithm>
#include <cctype>

namespace {

// Adding a format is one file and one row here.
const ImageEncoder kEncoders[] = {
    {".png", pngTakes, encodePng},
    {".jpg", jpegTakes, encodeJpeg},
    {".jpeg", jpegTakes, encodeJpeg},
    {".bmp", bmpTakes, encodeBmp},
    {".tga", tgaTakes, encodeTga},
    {".qoi", qoiTakes, encodeQoi},
    {".webp", webpTakes, encodeWebp},
    {".tif", tiffTakes, encodeTiff},
    {".tiff", tiffTakes, encodeTiff},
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
