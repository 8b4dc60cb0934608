#pragma once
// The audio data file: sample rate and channel count as unsigned 32-bit little-endian numbers,
// then interleaved signed 16-bit little-endian samples up to the end of the file (a trailing odd
// byte is ignored; Data to Audio also drops an incomplete last frame). No magic number, no checksum.
// A failed conversion leaves no file behind and an existing target as it was.

#include "conversion_progress.hpp"

#include <cstdint>
#include <string>

enum class AudioOutcome {
    DataWritten,        // data file written
    SoundWritten,       // sound file written
    SourceNotReadable,  // source missing, not a regular file, or cannot be opened or read
    SourceNotAudio,     // Audio to Data: not a WAV, Ogg Vorbis, FLAC, MP3 or Opus file we can decode, a
                        // fault the decoder reports, or an MP3 whose rate or channels change part way
    SourceCutShort,     // Audio to Data: the file's data ends before the length it announces, or an
                        // Ogg stream lacks its end-of-stream page; SoundShortfall says how much was there
    HeaderTooShort,     // Data to Audio: fewer than 8 bytes
    FormatRefused,      // no whole frame of samples, rate or channel count 0, a channel count other
                        // than 1, 2, 4, 6, 7 or 8, or rate x channels x 2 bytes beyond 32 bits
    TargetNotWritable,  // target not writable, no writer for its extension, the writer refused the
                        // rate, the disk was about full, or a write failed
    Cancelled,          // stopped on request; no file written, the target as it was
};

// What Data to Audio accepts: at least one whole frame, a rate, a channel count OpenAL has a
// 16-bit format for, and a byte rate within 32 bits.
bool audioFormatIsAccepted(std::uint64_t sampleCount, std::uint32_t sampleRate, std::uint32_t channelCount);

// How much of a cut sound was there: the frames decoded before its data ended, of the frames it
// announces (0 when it cannot say, as an Ogg stream without its last page).
struct SoundShortfall {
    std::uint64_t framesThere = 0;
    std::uint64_t framesAnnounced = 0;
    std::uint32_t sampleRate = 0;
};

// Progress counts samples; a cancel request is honoured between blocks.
AudioOutcome audioFileToData(const std::string& source, const std::string& target,
                             ConversionProgress* progress = nullptr);
// The same, saying in shortfall how much there was when the outcome is SourceCutShort.
AudioOutcome audioFileToDataWithShortfall(const std::string& source, const std::string& target,
                                          ConversionProgress* progress, SoundShortfall& shortfall);
AudioOutcome dataToAudioFile(const std::string& source, const std::string& target,
                             ConversionProgress* progress = nullptr);
