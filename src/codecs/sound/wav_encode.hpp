#pragma once
// Our WAV encoder: 16-bit PCM, byte for byte the file SFML's WAV writer makes for the same samples
// (a 44-byte header, RIFF and "data" sizes filled in at the end), written a block at a time with
// every write checked, so a full disk shows as a failure instead of a short file.

#include <cstdint>
#include <cstdio>
#include <vector>

struct WavOutput {
    std::FILE* file = nullptr;  // not owned
    std::uint64_t dataBytes = 0;
    bool failed = false;
    std::vector<unsigned char> block;
};

// The RIFF sizes are 32-bit: a file of more samples than this cannot say how long it is.
constexpr std::uint64_t kWavMaxSamples = (UINT32_MAX - 44) / 2;

// Writes the header with both sizes 0, to be filled in by finishWav.
bool startWav(std::FILE* file, std::uint32_t sampleRate, std::uint16_t channelCount, WavOutput& output);
bool writeWavSamples(WavOutput& output, const std::int16_t* samples, std::uint64_t count);
// Fills in the sizes and flushes; the caller still closes the file, and checks that close.
bool finishWav(WavOutput& output);
