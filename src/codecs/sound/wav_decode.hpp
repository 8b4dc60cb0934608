#pragma once
// Our WAV decoder: RIFF WAVE files of integer PCM (8, 16, 24 or 32 bits) or IEEE float (32 or 64
// bits), plain or WAVE_FORMAT_EXTENSIBLE, to signed 16-bit samples, a whole block per call.
// Integer samples convert as SFML's own WAV reader converts them: 8-bit unsigned (x - 128) << 8,
// 24 and 32 bits their top 16 bits. Float samples are scaled by 32767, rounded and clamped.
// Chunks before and after "data" are skipped with their pad bytes. A "data" size of 0 or
// 0xFFFFFFFF (streamed files) or one past the end of the file means every whole sample up to the
// end. Compressed formats and malformed headers are refused.

#include <cstdint>
#include <cstdio>
#include <vector>

struct WavInput {
    std::FILE* file = nullptr;  // not owned
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint64_t sampleCount = 0;  // over all channels; need not be whole frames, as in SFML
    std::uint64_t samplesLeft = 0;
    unsigned bytesPerSample = 0;
    bool isFloat = false;
    std::vector<unsigned char> block;
};

// True when the file starts as a RIFF WAVE file, whatever follows: such a file is ours to decode
// or to refuse. Reads from the current position.
bool looksLikeWav(std::FILE* file);

// Parses the header from the start of the file and leaves it at the first sample; false, with
// SFML's line on sf::err(), for anything not decoded here.
bool openWav(std::FILE* file, WavInput& input);

// Up to maxCount samples; fewer only at the end of the samples or when the file cannot be read.
std::uint64_t readWavSamples(WavInput& input, std::int16_t* samples, std::uint64_t maxCount);
