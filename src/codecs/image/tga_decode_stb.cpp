// TGA through stb_image. stb reads past the end of a file as zeros, so the header is checked
// against the file's size first: a cut file is refused, and the pixels decoded stay in proportion
// to the bytes present (an RLE packet holds at most 128 pixels).

#include "decoded_image.hpp"
#include "image_decoders.hpp"
#include "stb_image_decode.hpp"

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr std::uint64_t kPixelsPerRlePacket = 128;

struct TgaHeader {
    unsigned idLength, mapType, imageType, mapLength, mapBits, width, height, bits;
};

TgaHeader parse(const unsigned char* head)
{
    return {head[0], head[1], head[2], getU16le(head + 5), head[7], getU16le(head + 12), getU16le(head + 14), head[16]};
}

bool isRle(const TgaHeader& tga) { return tga.imageType >= 9; }

}  // namespace

bool sniffTga(const unsigned char* head, std::size_t size)
{
    if (size < kHeaderBytes)
        return false;
    const TgaHeader tga = parse(head);
    if (tga.width == 0 || tga.height == 0)
        return false;
    switch (tga.imageType) {
    case 1:
    case 9:
        return tga.mapType == 1 && tga.mapLength > 0 && (tga.bits == 8 || tga.bits == 16) &&
               (tga.mapBits == 15 || tga.mapBits == 16 || tga.mapBits == 24 || tga.mapBits == 32);
    case 2:
    case 10:
        return tga.mapType <= 1 && (tga.bits == 15 || tga.bits == 16 || tga.bits == 24 || tga.bits == 32);
    case 3:
    case 11:
        return tga.mapType <= 1 && (tga.bits == 8 || tga.bits == 16);
    default:
        return false;
    }
}

DecodeResult decodeTga(std::FILE* file, ImageRowSink& sink)
{
    unsigned char head[kHeaderBytes];
    if (!readExactly(file, head, sizeof head) || std::fseek(file, 0, SEEK_SET) != 0)
        return DecodeResult::NotDecodable;
    const TgaHeader tga = parse(head);
    if (!fitsImageLimits(tga.width, tga.height))
        return DecodeResult::TooLarge;
    const std::uint64_t mapBytes = tga.mapType == 1 ? std::uint64_t{tga.mapLength} * ((tga.mapBits + 7) / 8) : 0;
    const std::uint64_t pixelBytes = (tga.bits + 7) / 8;
    const std::uint64_t pixels = std::uint64_t{tga.width} * tga.height;
    const std::uint64_t leastData = isRle(tga) ? (pixels + kPixelsPerRlePacket - 1) / kPixelsPerRlePacket * (1 + pixelBytes)
                                               : pixels * pixelBytes;
    const std::optional<std::uint64_t> size = fileLength(file);
    if (!size || *size < kHeaderBytes + tga.idLength + mapBytes + leastData)
        return DecodeResult::NotDecodable;
    return decodeWithStb(file, sink);
}
