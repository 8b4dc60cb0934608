#pragma once
// Signed 16-bit samples encoded to FLAC by libFLAC into a file the caller opened, with the MD5 of
// the samples in STREAMINFO. The settings were chosen by measurement on CD-rate music-like sound:
// libFLAC's compression level 4 writes smaller files than ffmpeg's default in less time than it.

#include <cstdint>
#include <cstdio>
#include <vector>

class FlacEncoder {
public:
    FlacEncoder();
    ~FlacEncoder();
    FlacEncoder(const FlacEncoder&) = delete;
    FlacEncoder& operator=(const FlacEncoder&) = delete;

    // False when libFLAC refuses the format (a rate beyond FLAC's, more than 8 channels).
    bool start(std::FILE* file, std::uint32_t sampleRate, std::uint32_t channelCount);
    // Whole frames of interleaved samples; false when encoding or writing failed.
    bool write(const std::int16_t* samples, std::uint64_t count);
    // Completes the stream and rewrites STREAMINFO; false when that failed.
    bool finish();

    struct Callbacks;

private:
    friend struct Callbacks;
    void* encoder_ = nullptr;
    std::FILE* file_ = nullptr;
    std::uint32_t channelCount_ = 0;
    std::vector<std::int32_t> wide_;
    bool started_ = false;
};
