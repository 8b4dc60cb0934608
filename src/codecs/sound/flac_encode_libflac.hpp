#pragma once
// Signed 16-bit samples encoded to FLAC by libFLAC into a file the caller opened, with the MD5 of
// the samples in STREAMINFO. libFLAC's default compression level (5), with linear predictors up to
// order 12 rather than 8 and blocks of 4608 frames rather than 4096: on CD-rate music-like sound
// 0.6 % smaller than the flac tool's default, 3 % smaller than ffmpeg's, and sox's default to
// 0.1 % either way.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// A stream written in segments at once: each segment's encoder numbers its frames from where the
// segment starts, and all but the first write frames only, to be appended to the first's file.
struct FlacSegment {
    std::uint64_t firstFrameNumber = 0;
    bool first = true;
};

// The fixed block size of our streams, in frames: a segment but the last is a multiple of it.
constexpr std::uint32_t kFlacBlockFrames = 4608;

class FlacEncoder {
public:
    FlacEncoder();
    ~FlacEncoder();
    FlacEncoder(const FlacEncoder&) = delete;
    FlacEncoder& operator=(const FlacEncoder&) = delete;

    // False when libFLAC refuses the format (a rate beyond FLAC's, more than 8 channels).
    bool start(std::FILE* file, std::uint32_t sampleRate, std::uint32_t channelCount);
    // A segment of a stream, its frames numbered from the segment's first; its STREAMINFO's MD5
    // covers the segment only, so the caller hashes all the samples.
    bool startSegment(std::FILE* file, std::uint32_t sampleRate, std::uint32_t channelCount, const FlacSegment& segment);
    // Whole frames of interleaved samples; false when encoding or writing failed.
    bool write(const std::int16_t* samples, std::uint64_t count);
    // Completes the stream and rewrites STREAMINFO; false when that failed.
    bool finish();

    // The smallest and largest frame written, in bytes.
    std::uint32_t minFrameBytes() const { return minFrameBytes_; }
    std::uint32_t maxFrameBytes() const { return maxFrameBytes_; }

    struct Callbacks;

private:
    bool init(std::FILE* file, std::uint32_t sampleRate, std::uint32_t channelCount);
    bool writeFrame(const unsigned char* bytes, std::size_t size, std::uint32_t frameNumber);

    friend struct Callbacks;
    void* encoder_ = nullptr;
    std::FILE* file_ = nullptr;
    std::uint32_t channelCount_ = 0;
    std::vector<std::int32_t> wide_;
    bool started_ = false;
    FlacSegment segment_;
    std::vector<unsigned char> renumbered_;
    std::uint32_t minFrameBytes_ = UINT32_MAX;
    std::uint32_t maxFrameBytes_ = 0;
};
