#include "image_decoder_check.hpp"

#include "fuzz_failure.hpp"

#include "io/open_file.hpp"

#include <string>
#include <vector>

namespace {

// A few kilobytes that decode to gigabytes are a header lying over a short body that the decoder
// failed to catch, or a rare valid file worth a look.
constexpr std::uint64_t kMostRowBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kRowBytesReadWhole = std::uint64_t{64} << 20;

class CheckingSink : public ImageRowSink {
public:
    CheckingSink(std::uint64_t mostPixels, std::size_t inputBytes) : mostPixels_(mostPixels), inputBytes_(inputBytes) {}

    bool start(std::uint32_t width, std::uint32_t height) override
    {
        if (started_)
            fuzzFailure("start called twice");
        if (width == 0 || height == 0 || std::uint64_t{width} * height > mostPixels_)
            fuzzFailure("an image of " + std::to_string(width) + " x " + std::to_string(height) + " announced");
        started_ = true;
        width_ = width;
        seen_.assign(height, false);
        return true;
    }

    bool putRow(std::uint32_t y, const unsigned char* rgba) override
    {
        if (!started_ || y >= seen_.size() || seen_[y])
            fuzzFailure("row " + std::to_string(y) + " delivered out of place");
        seen_[y] = true;
        rowBytes_ += std::uint64_t{width_} * 4;
        if (rowBytes_ > kMostRowBytes)
            fuzzFailure("more than 1 GiB of rows decoded from an input of " + std::to_string(inputBytes_) + " bytes");
        // Every byte read, so that a row shorter than the image shows under the sanitizers; past
        // the first 64 MiB, its first and last pixel only, so that a large valid image costs its
        // decoding and not the sanitizers' checks of each byte read (a second a hundred MiB).
        const std::size_t bytes = std::size_t{width_} * 4;
        unsigned sum = 0;
        if (rowBytes_ <= kRowBytesReadWhole) {
            for (std::size_t i = 0; i < bytes; ++i)
                sum += rgba[i];
        } else {
            for (std::size_t i = 0; i < 4; ++i)
                sum += rgba[i] + rgba[bytes - 4 + i];
        }
        checksum_ += sum;
        return true;
    }

    bool whole() const
    {
        for (bool row : seen_)
            if (!row)
                return false;
        return started_;
    }

private:
    std::uint64_t mostPixels_;
    std::size_t inputBytes_;
    std::uint64_t rowBytes_ = 0;
    bool started_ = false;
    std::uint32_t width_ = 0;
    std::vector<bool> seen_;
    volatile unsigned checksum_ = 0;
};

}  // namespace

void checkImageDecoder(const std::uint8_t* data, std::size_t size, DecodeFunction decode, std::uint64_t mostPixels)
{
    // A real file, as decoders get: some ask for its length or seek in it.
    const FileHandle file(std::tmpfile());
    if (!file || (size > 0 && std::fwrite(data, 1, size, file.get()) != size) || std::fseek(file.get(), 0, SEEK_SET) != 0)
        fuzzFailure("cannot write the input to a temporary file");
    CheckingSink sink(mostPixels, size);
    const DecodeResult result = decode(file.get(), sink);
    if (result == DecodeResult::Stopped)
        fuzzFailure("the decoder says the sink stopped it; it never did");
    if (result == DecodeResult::Decoded && !sink.whole())
        fuzzFailure("decoded, with rows missing");
}
