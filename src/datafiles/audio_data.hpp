#pragma once
// The audio data file: sample rate and channel count as unsigned 32-bit little-endian numbers,
// then interleaved signed 16-bit little-endian samples up to the end of the file (a trailing odd
// byte is ignored). No magic number, no checksum.

#include <string>

enum class AudioOutcome {
    Encrypted,          // data file written
    Decrypted,          // sound file written
    SourceNotReadable,  // source missing or cannot be opened
    SourceNotAudio,     // Audio to Data: not a WAV, Ogg Vorbis or FLAC file SFML can decode
    HeaderTooShort,     // Data to Audio: fewer than 8 bytes
    FormatRefused,      // no samples, rate or channel count 0, or a channel count without a format
    TargetNotWritable,  // target not writable, or writing or encoding failed
};

AudioOutcome audioFileToData(const std::string& source, const std::string& target);
AudioOutcome dataToAudioFile(const std::string& source, const std::string& target);

// The window's forms: audio conversions show nothing, whatever the outcome.
void convertAudioToData(const std::string& source, const std::string& target);
void convertDataToAudio(const std::string& source, const std::string& target);
