#pragma once
// A FLAC stream decoded by libFLAC to signed 16-bit samples, converted as SFML's FLAC reader
// converts them (8-bit shifted up, 24- and 32-bit shifted down), read block by block and seekable
// to any frame. The file stays the caller's.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct FlacFormat {
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint64_t frameCount = 0;  // samples per channel; 0 when the stream does not say
    std::array<unsigned char, 16> md5{};  // all zero when the encoder did not compute one
};

class FlacDecoder {
public:
    FlacDecoder();
    ~FlacDecoder();
    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;

    // Reads the stream's metadata; false when it is not a FLAC stream libFLAC takes.
    bool open(std::FILE* file);
    const FlacFormat& format() const { return format_; }

    // Up to maxCount samples from the current position; fewer at the end or where decoding stops.
    std::uint64_t read(std::int16_t* samples, std::uint64_t maxCount);
    // Moves to a frame (a sample of every channel); the next read starts there.
    bool seek(std::uint64_t frame);

    // Whether libFLAC reported anything wrong, or a frame differed from the stream's format: what
    // a decode that must match a sequential one cannot accept.
    bool sawIrregularity() const { return irregular_; }

    struct Callbacks;

private:
    friend struct Callbacks;
    void takeFrame(std::uint32_t blockSize, std::uint32_t channels, std::uint32_t bits, const std::int32_t* const* channelSamples);

    void* decoder_ = nullptr;
    std::FILE* file_ = nullptr;
    std::uint64_t length_ = 0;
    FlacFormat format_;
    std::vector<std::int16_t> pending_;
    std::size_t pendingStart_ = 0;
    bool irregular_ = false;
    bool seeking_ = false;
    bool ended_ = false;
};
