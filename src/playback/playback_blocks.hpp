#pragma once
// What the preview plays, read a block at a time: each block opens the file, seeks to its first
// frame, reads and closes it again, so no file stays open between blocks, and memory stays the
// same whatever the sound's length.

#include <cstdint>
#include <string>

enum class PlaybackKind {
    SoundFile,  // WAV by our reader, FLAC and Ogg Vorbis by SFML's, as Audio to Data reads them
    AudioData,  // 16-bit little-endian samples after the 8-byte header, as Data to Audio reads them
};

struct PlaybackSource {
    std::string path;  // UTF-8
    PlaybackKind kind = PlaybackKind::SoundFile;
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint64_t frames = 0;  // whole frames
};

// Reads up to maxFrames whole frames from firstFrame on into samples, interleaved. Returns the
// frames read: fewer at the end of the source, 0 once the file cannot be read or no longer has
// the source's rate and channel count.
std::uint64_t readPlaybackBlock(const PlaybackSource& source, std::uint64_t firstFrame, std::uint64_t maxFrames,
                                std::int16_t* samples);
