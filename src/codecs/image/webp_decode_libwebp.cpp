// WebP through libwebp: lossy and lossless, with or without alpha, decoded whole into RGBA (libwebp
// writes into one buffer of the whole image); an animation's first frame through libwebpdemux's
// animation decoder, on its canvas, transparent where the frame does not reach, as Pillow shows it.

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

// "RIFF", the size of what follows, "WEBP", and at least one chunk header.
constexpr std::size_t kSmallestFile = 20;
constexpr int kLargestFrameSide = 16383;

struct AnimDecoderDelete {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The file whole, as libwebp reads from memory; empty when it cannot be read.
std::vector<std::uint8_t> readWhole(std::FILE* file)
{
    const std::optional<std::uint64_t> length = fileLength(file);
    // The RIFF container's size field is 32-bit: nothing longer is a WebP file.
    if (!length || *length < kSmallestFile || *length > 0xFFFFFFFFull + 8)
        return {};
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(*length));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!readExactly(file, bytes.data(), bytes.size()))
        return {};
    return bytes;
}

DecodeResult decodeStill(const std::vector<std::uint8_t>& bytes, const WebPBitstreamFeatures& features,
                         ImageRowSink& sink)
{
    const auto width = static_cast<std::uint32_t>(features.width);
    const auto height = static_cast<std::uint32_t>(features.height);
    DecodedImage image(width, height);
    if (!image)
        return DecodeResult::TooLarge;
    const std::size_t stride = std::size_t{width} * 4;
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.row(0), stride * height, static_cast<int>(stride)))
        return DecodeResult::NotDecodable;
    return image.deliver(sink);
}

DecodeResult decodeFirstFrame(const std::vector<std::uint8_t>& bytes, ImageRowSink& sink)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return DecodeResult::NotDecodable;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder)
        return DecodeResult::NotDecodable;
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || !fitsImageLimits(info.canvas_width, info.canvas_height))
        return DecodeResult::NotDecodable;
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
        return DecodeResult::NotDecodable;
    return deliverRows(canvas, info.canvas_width, info.canvas_height, sink);
}

}  // namespace

bool sniffWebp(const unsigned char* head, std::size_t size)
{
    return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

DecodeResult decodeWebp(std::FILE* file, ImageRowSink& sink)
{
    const std::vector<std::uint8_t> bytes = readWhole(file);
    if (bytes.empty())
        return DecodeResult::NotDecodable;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return DecodeResult::NotDecodable;
    // An animation's features are its canvas: checked before its decoder allocates and clears two
    // of them. libwebp's encoders make every frame of an animation the canvas's size, at most
    // 16383 a side: a larger canvas is a damaged header, not a picture.
    if (!fitsImageLimits(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height)))
        return features.width > 0 && features.height > 0 ? DecodeResult::TooLarge : DecodeResult::NotDecodable;
    if (features.has_animation && (features.width > kLargestFrameSide || features.height > kLargestFrameSide))
        return DecodeResult::NotDecodable;
    return features.has_animation ? decodeFirstFrame(bytes, sink) : decodeStill(bytes, features, sink);
}
