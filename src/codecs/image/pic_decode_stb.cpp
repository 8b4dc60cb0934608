// Softimage PIC through stb_image, which checks for the file's end as it reads. It fills the
// whole image before reading any pixel, so the declared size is held to what the file could
// encode: one mixed-run packet of 4 bytes repeats a pixel up to 65535 times.

#include "decoded_image.hpp"
#include "image_decoders.hpp"
#include "stb_image_decode.hpp"

#include <cstring>

namespace {

constexpr std::size_t kHeaderBytes = 104;  // through the fields word after the size
constexpr std::uint64_t kPixelsPerByte = 65535 / 4;

}  // namespace

bool sniffPic(const unsigned char* head, std::size_t size)
{
    return size >= 96 && be32(head) == 0x5380F634 && std::memcmp(head + 88, "PICT", 4) == 0;
}

DecodeResult decodePic(std::FILE* file, ImageRowSink& sink)
{
    unsigned char head[kHeaderBytes];
    if (!readExactly(file, head, sizeof head) || std::fseek(file, 0, SEEK_SET) != 0)
        return DecodeResult::NotDecodable;
    const std::uint32_t width = be16(head + 92);
    const std::uint32_t height = be16(head + 94);
    if (!fitsImageLimits(width, height))
        return width == 0 || height == 0 ? DecodeResult::NotDecodable : DecodeResult::TooLarge;
    const std::optional<std::uint64_t> size = fileLength(file);
    if (!size || std::uint64_t{width} * height > (*size - kHeaderBytes) * kPixelsPerByte)
        return DecodeResult::NotDecodable;
    return decodeWithStb(file, sink);
}
