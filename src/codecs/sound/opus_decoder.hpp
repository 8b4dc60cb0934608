#pragma once
// An Ogg Opus file decoded by opusfile at 48 kHz to signed 16-bit samples, rounded from its float
// output as the sound reader rounds them, read block by block and seekable to any frame. Only a
// file that looks whole is taken: one stream of one to eight channels whose last page ends the
// stream and the file. The file stays the caller's.

#include <cstdint>
#include <cstdio>
#include <vector>

struct OggOpusFile;

class OpusDecoder {
public:
    OpusDecoder() = default;
    ~OpusDecoder();
    OpusDecoder(const OpusDecoder&) = delete;
    OpusDecoder& operator=(const OpusDecoder&) = delete;

    // False when opusfile does not take the file or it is not whole as above.
    bool open(std::FILE* file);
    std::uint32_t channelCount() const { return channelCount_; }
    std::uint64_t frameCount() const { return frameCount_; }

    // Stops early at the end, at a hole or at an error; the latter two count as an irregularity.
    std::uint64_t read(std::int16_t* samples, std::uint64_t maxCount);
    bool seek(std::uint64_t frame);
    bool sawIrregularity() const { return irregular_; }

private:
    OggOpusFile* file_ = nullptr;
    std::vector<float> decoded_;
    std::uint32_t channelCount_ = 0;
    std::uint64_t frameCount_ = 0;
    bool irregular_ = false;
};
