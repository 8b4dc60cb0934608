#pragma once
// A sound file read as Audio to Data reads it: WAV by our own reader, anything else through SFML's
// sound file factory (FLAC, Ogg Vorbis, and our MP3 and Opus readers). The reader holds its file open for its own lifetime only.

#include "codecs/sound/file_input_stream.hpp"
#include "io/open_file.hpp"
#include "codecs/sound/wav_decode.hpp"

#include <SFML/Audio/InputSoundFile.hpp>

#include <cstdint>
#include <memory>
#include <string>

class SoundFileReader {
public:
    // False when the file cannot be opened or neither reader takes it.
    bool open(const std::string& utf8Path);

    const char* formatName() const { return formatName_; }  // "WAV", "FLAC", "Ogg Vorbis", "Opus", "MP3"
    std::uint32_t sampleRate() const { return sampleRate_; }
    std::uint32_t channelCount() const { return channelCount_; }
    std::uint64_t sampleCount() const { return sampleCount_; }  // over all channels
    // An Ogg file whose end-of-stream page is gone: sampleCount is only what was left.
    bool endMissing() const { return endMissing_; }
    // An MP3 file whose rate or channel count changes part way (two files joined): the decoder
    // ends at the change.
    bool formatChanges() const { return formatChanges_; }

    // Up to maxCount samples from the current position; fewer only at the end or on a read error.
    std::uint64_t read(std::int16_t* samples, std::uint64_t maxCount);
    // Moves to a sample offset, a multiple of the channel count; false when the file cannot seek.
    bool seek(std::uint64_t sampleOffset);

private:
    FileHandle file_;
    const char* formatName_ = "";
    std::uint32_t sampleRate_ = 0;
    std::uint32_t channelCount_ = 0;
    std::uint64_t sampleCount_ = 0;
    bool endMissing_ = false;
    bool formatChanges_ = false;
    WavInput wav_;
    std::uint64_t wavDataStart_ = 0;
    std::unique_ptr<FileInputStream> stream_;
    std::unique_ptr<sf::InputSoundFile> sfml_;
};
