#pragma once
// What both audio conversions know of the data file's layout and how they move its samples.

#include <cstdint>
#include <string>

constexpr std::uint64_t kAudioHeaderBytes = 8;
constexpr std::uint64_t kBytesPerSample = 2;

// Recordings are streamed in blocks this size rather than held whole; a block is trimmed to whole
// frames, since SFML's writers expect them (its FLAC writer loops forever on a partial frame).
constexpr std::uint64_t kBlockSamples = 64 * 1024;

inline std::uint64_t blockSamples(std::uint32_t channelCount)
{
    return kBlockSamples - kBlockSamples % channelCount;
}

// Samples are little-endian in the data file: on a little-endian host the file's bytes already are
// the samples; elsewhere each is swapped in place, which works in both directions.
void swapUnlessLittleEndian(std::int16_t* samples, std::uint64_t count);

// Only a regular file has a length to read: a folder opens as a stream on some systems, and opening
// a pipe waits for a writer.
bool isRegularFile(const std::string& path);

enum class AudioOutcome;
struct WrittenFile;

// The conversion writes to a temporary file beside the target, which replaces the target only once
// it is complete; every other ending removes it. `written`, when given, takes the finished file's
// length, and for a data file the header its conversion put there; a sound's rate, channels and
// samples are its conversion's to fill in.
AudioOutcome finishAudioConversion(AudioOutcome outcome, AudioOutcome success, const std::string& temporary,
                                   const std::string& target, WrittenFile* written = nullptr);
