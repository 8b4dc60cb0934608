#pragma once
// An Ogg Vorbis stream decoded by libvorbisfile to signed 16-bit samples exactly as SFML's reader
// decodes it (ov_read, stopping at the first hole or error), read block by block and seekable to
// any frame. The file stays the caller's.

#include <cstdint>
#include <cstdio>
#include <memory>

struct OggVorbis_File;

class VorbisDecoder {
public:
    VorbisDecoder();
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // False when libvorbisfile does not take the stream.
    bool open(std::FILE* file);
    std::uint32_t sampleRate() const { return sampleRate_; }
    std::uint32_t channelCount() const { return channelCount_; }
    std::uint64_t frameCount() const { return frameCount_; }

    // Whether seeking gives the samples a decode from the start gives: one logical stream that
    // starts at sample 0, in a file that can seek. libvorbisfile misplaces seeks in chained streams
    // and in streams whose first granule position is not zero.
    bool seeksExactly() const { return seeksExactly_; }

    std::uint64_t read(std::int16_t* samples, std::uint64_t maxCount);
    bool seek(std::uint64_t frame);
    // A hole or a read error met while decoding.
    bool sawIrregularity() const { return irregular_; }

private:
    std::unique_ptr<OggVorbis_File> vorbis_;
    bool opened_ = false;
    std::uint32_t sampleRate_ = 0;
    std::uint32_t channelCount_ = 0;
    std::uint64_t frameCount_ = 0;
    bool seeksExactly_ = false;
    bool irregular_ = false;
};
