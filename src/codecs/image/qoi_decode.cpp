// QOI, our reader: the chunks are decoded as they are read, a row at a time, so neither the file
// nor the image is ever held whole (the reference qoi.h decodes both whole, and fills a file cut
// short with its last pixel). A file is read only if every pixel comes from its chunks and the
// end marker follows them.

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kHeaderBytes = 14;
constexpr unsigned char kEndMarker[8] = {0, 0, 0, 0, 0, 0, 0, 1};
// The longest run one byte codes: a file shorter than its pixels over this cannot hold them.
constexpr std::uint64_t kLongestRun = 62;

constexpr unsigned kOpRgb = 0xFE;
constexpr unsigned kOpRgba = 0xFF;
constexpr unsigned kTagMask = 0xC0;
constexpr unsigned kOpIndex = 0x00;
constexpr unsigned kOpDiff = 0x40;
constexpr unsigned kOpLuma = 0x80;

// The file's bytes through a buffer of our own: a chunk is at most five bytes, so a refill is
// needed only between chunks.
class ChunkReader {
public:
    explicit ChunkReader(std::FILE* file) : file_(file), buffer_(std::size_t{1} << 16) {}

    // True when `count` more bytes (at most 8) are in the buffer, refilling it if needed.
    bool have(std::size_t count)
    {
        if (end_ - next_ >= count)
            return true;
        const std::size_t left = end_ - next_;
        std::memmove(buffer_.data(), buffer_.data() + next_, left);
        next_ = 0;
        end_ = left + std::fread(buffer_.data() + left, 1, buffer_.size() - left, file_);
        return end_ >= count;
    }
    unsigned byte() { return buffer_[next_++]; }
    const unsigned char* bytes(std::size_t count)
    {
        const unsigned char* at = buffer_.data() + next_;
        next_ += count;
        return at;
    }

private:
    std::FILE* file_;
    std::vector<unsigned char> buffer_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

// No member initializers: the index starts all zero, alpha too, as the format has it.
struct Pixel {
    unsigned char r, g, b, a;
};

unsigned hashOf(const Pixel& p)
{
    return (p.r * 3u + p.g * 5u + p.b * 7u + p.a * 11u) % 64u;
}

class ChunkDecoder {
public:
    explicit ChunkDecoder(std::FILE* file) : reader_(file) {}

    // Fills one row of `width` pixels; false when the chunks end before it does.
    bool decodeRow(unsigned char* rgba, std::uint32_t width)
    {
        for (std::uint32_t x = 0; x < width; ++x, rgba += 4) {
            if (run_ > 0) {
                --run_;
            } else if (!nextChunk()) {
                return false;
            }
            rgba[0] = pixel_.r;
            rgba[1] = pixel_.g;
            rgba[2] = pixel_.b;
            rgba[3] = pixel_.a;
        }
        return true;
    }

    // After the last pixel: no run may reach past it, and the end marker must come next.
    bool endsWell()
    {
        return run_ == 0 && reader_.have(sizeof kEndMarker) &&
               std::memcmp(reader_.bytes(sizeof kEndMarker), kEndMarker, sizeof kEndMarker) == 0;
    }

private:
    bool nextChunk()
    {
        if (!reader_.have(1))
            return false;
        const unsigned tag = reader_.byte();
        if (tag == kOpRgb || tag == kOpRgba) {
            const std::size_t count = tag == kOpRgb ? 3 : 4;
            if (!reader_.have(count))
                return false;
            const unsigned char* c = reader_.bytes(count);
            pixel_.r = c[0];
            pixel_.g = c[1];
            pixel_.b = c[2];
            if (count == 4)
                pixel_.a = c[3];
        } else if ((tag & kTagMask) == kOpIndex) {
            pixel_ = index_[tag];
        } else if ((tag & kTagMask) == kOpDiff) {
            pixel_.r = static_cast<unsigned char>(pixel_.r + ((tag >> 4) & 3) - 2);
            pixel_.g = static_cast<unsigned char>(pixel_.g + ((tag >> 2) & 3) - 2);
            pixel_.b = static_cast<unsigned char>(pixel_.b + (tag & 3) - 2);
        } else if ((tag & kTagMask) == kOpLuma) {
            if (!reader_.have(1))
                return false;
            const unsigned second = reader_.byte();
            const int green = static_cast<int>(tag & 0x3F) - 32;
            pixel_.r = static_cast<unsigned char>(pixel_.r + green - 8 + static_cast<int>(second >> 4));
            pixel_.g = static_cast<unsigned char>(pixel_.g + green);
            pixel_.b = static_cast<unsigned char>(pixel_.b + green - 8 + static_cast<int>(second & 0x0F));
        } else {
            run_ = tag & 0x3F;  // this pixel and run_ more
        }
        index_[hashOf(pixel_)] = pixel_;
        return true;
    }

    ChunkReader reader_;
    Pixel pixel_{0, 0, 0, 255};
    Pixel index_[64] = {};
    unsigned run_ = 0;
};

}  // namespace

bool sniffQoi(const unsigned char* head, std::size_t size)
{
    return size >= 4 && std::memcmp(head, "qoif", 4) == 0;
}

DecodeResult decodeQoi(std::FILE* file, ImageRowSink& sink)
{
    unsigned char header[kHeaderBytes];
    if (!readExactly(file, header, sizeof header) || std::memcmp(header, "qoif", 4) != 0)
        return DecodeResult::NotDecodable;
    const std::uint32_t width = be32(header + 4);
    const std::uint32_t height = be32(header + 8);
    const unsigned channels = header[12];
    const unsigned colourSpace = header[13];
    // The channel count and colour space tell how the pixels were made; the chunks always carry RGBA.
    if ((channels != 3 && channels != 4) || colourSpace > 1)
        return DecodeResult::NotDecodable;
    if (!fitsImageLimits(width, height))
        return width == 0 || height == 0 ? DecodeResult::NotDecodable : DecodeResult::TooLarge;
    const std::optional<std::uint64_t> size = fileLength(file);
    if (size && (*size - kHeaderBytes) * kLongestRun < std::uint64_t{width} * height)
        return DecodeResult::NotDecodable;

    std::vector<unsigned char> row(std::size_t{width} * 4);
    ChunkDecoder decoder(file);
    if (!sink.start(width, height))
        return DecodeResult::Stopped;
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!decoder.decodeRow(row.data(), width))
            return DecodeResult::NotDecodable;
        if (!sink.putRow(y, row.data()))
            return DecodeResult::Stopped;
    }
    return decoder.endsWell() ? DecodeResult::Decoded : DecodeResult::NotDecodable;
}
