#include "image_decoder_check.hpp"

#include "fuzz_failure.hpp"

#include "io/open_file.hpp"

#include <string>
#include <vector>

namespace {

// A G4 page codes a blank row in one bit, so a few bytes can truly hold gigabytes of rows (the
// fuzzer finds such a TIFF within a minute): past 64 MiB of rows the sink stops the decoding, as a
// cancelled conversion does, and what the decoder did up to there is what is checked.
constexpr std::uint64_t kMostRowBytes = std::uint64_t{64} << 20;

class CheckingSink : public ImageRowSink {
public:
    explicit CheckingSink(std::uint64_t mostPixels) : mostPixels_(mostPixels) {}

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
        // Every byte read, so that a row shorter than the image shows under the sanitizers.
        unsigned sum = 0;
        for (std::size_t i = 0; i < std::size_t{width_} * 4; ++i)
            sum += rgba[i];
        checksum_ += sum;
        rowBytes_ += std::uint64_t{width_} * 4;
        stopped_ = rowBytes_ > kMostRowBytes;
        return !stopped_;
    }

    bool stopped() const { return stopped_; }

    bool whole() const
    {
        for (bool row : seen_)
            if (!row)
                return false;
        return started_;
    }

private:
    std::uint64_t mostPixels_;
    std::uint64_t rowBytes_ = 0;
    bool started_ = false;
    bool stopped_ = false;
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
    CheckingSink sink(mostPixels);
    const DecodeResult result = decode(file.get(), sink);
    if ((result == DecodeResult::Stopped) != sink.stopped())
        fuzzFailure(sink.stopped() ? "the sink stopped the decoder; it says otherwise"
                                   : "the decoder says the sink stopped it; it never did");
    if (result == DecodeResult::Decoded && !sink.whole())
        fuzzFailure("decoded, with rows missing");
}
