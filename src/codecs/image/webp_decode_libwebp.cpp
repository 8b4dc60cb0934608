// WebP through libwebp: lossy and lossless, with or without alpha, decoded whole into RGBA (libwebp
// writes into one buffer of the whole image); an animation's first frame found by libwebpdemux and
// decoded alone, delivered on its canvas, transparent black where the frame does not reach, as
// Pillow shows it. The first frame is never blended (there is nothing under it yet), so only the
// frame is held, not the canvas: a canvas of 16383 x 16383 around a 1 x 1 frame costs a row.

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

struct DemuxDelete {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

struct FrameRelease {
    void operator()(WebPIterator* frame) const { WebPDemuxReleaseIterator(frame); }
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

// The frame's rows on the canvas's: the rows above and below it, and the sides beside it, zero.
DecodeResult deliverOnCanvas(DecodedImage& frame, const WebPIterator& at, std::uint32_t canvasWidth,
                             std::uint32_t canvasHeight, ImageRowSink& sink)
{
    const auto width = static_cast<std::uint32_t>(at.width);
    const auto top = static_cast<std::uint32_t>(at.y_offset);
    const auto bottom = top + static_cast<std::uint32_t>(at.height);
    if (width == canvasWidth && top == 0 && bottom == canvasHeight)
        return frame.deliver(sink);
    if (!sink.start(canvasWidth, canvasHeight))
        return DecodeResult::Stopped;
    const std::vector<unsigned char> blank(std::size_t{canvasWidth} * 4);
    std::vector<unsigned char> row(blank.size());
    const std::size_t left = std::size_t{static_cast<std::uint32_t>(at.x_offset)} * 4;
    for (std::uint32_t y = 0; y < canvasHeight; ++y) {
        const bool inside = y >= top && y < bottom;
        if (inside)
            std::memcpy(row.data() + left, frame.row(y - top), std::size_t{width} * 4);
        if (!sink.putRow(y, inside ? row.data() : blank.data()))
            return DecodeResult::Stopped;
    }
    return DecodeResult::Decoded;
}

DecodeResult decodeFirstFrame(const std::vector<std::uint8_t>& bytes, ImageRowSink& sink)
{
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
    if (!demux)
        return DecodeResult::NotDecodable;
    const std::uint32_t canvasWidth = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t canvasHeight = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    if (!fitsImageLimits(canvasWidth, canvasHeight))
        return DecodeResult::NotDecodable;
    WebPIterator at;
    if (!WebPDemuxGetFrame(demux.get(), 1, &at))
        return DecodeResult::NotDecodable;
    const std::unique_ptr<WebPIterator, FrameRelease> release(&at);
    // The demuxer keeps every frame inside the canvas; checked here as the rows above rely on it.
    if (at.width <= 0 || at.height <= 0 || at.x_offset < 0 || at.y_offset < 0 ||
        std::uint64_t{static_cast<std::uint32_t>(at.x_offset)} + static_cast<std::uint32_t>(at.width) > canvasWidth ||
        std::uint64_t{static_cast<std::uint32_t>(at.y_offset)} + static_cast<std::uint32_t>(at.height) > canvasHeight)
        return DecodeResult::NotDecodable;
    DecodedImage frame(static_cast<std::uint32_t>(at.width), static_cast<std::uint32_t>(at.height));
    if (!frame)
        return DecodeResult::TooLarge;
    const std::size_t stride = std::size_t{static_cast<std::uint32_t>(at.width)} * 4;
    if (!WebPDecodeRGBAInto(at.fragment.bytes, at.fragment.size, frame.row(0), stride * static_cast<std::uint32_t>(at.height),
                            static_cast<int>(stride)))
        return DecodeResult::NotDecodable;
    return deliverOnCanvas(frame, at, canvasWidth, canvasHeight, sink);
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
    // An animation's features are its canvas. libwebp's encoders keep it at most 16383 a side: a
    // larger canvas is a damaged header, not a picture.
    if (!fitsImageLimits(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height)))
        return features.width > 0 && features.height > 0 ? DecodeResult::TooLarge : DecodeResult::NotDecodable;
    if (features.has_animation && (features.width > kLargestFrameSide || features.height > kLargestFrameSide))
        return DecodeResult::NotDecodable;
    return features.has_animation ? decodeFirstFrame(bytes, sink) : decodeStill(bytes, features, sink);
}
