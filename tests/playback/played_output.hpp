#pragma once
// What OpenAL Soft's wave backend wrote while the tests played: the tests run with ALSOFT_CONF
// naming a config that sends the output to the file OK_PLAYED_WAV names, at the sources' rate and channel count,
// 16-bit, with no dither, limiter or resampling, so what was played is what the source holds.

#include "playback/sound_playback.hpp"

#include "data_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

constexpr unsigned kPlayedRate = 22050;
constexpr unsigned kPlayedChannels = 2;

inline std::string playedWavPath()
{
    return OK_PLAYED_WAV;
}

// Waits until the playing ends by itself, for at most `seconds`; false on timeout.
inline bool playsToItsEnd(const SoundPlayback& playback, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (playback.playing()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct PlayedOutput {
    bool written = false;  // the backend's file is there, a WAV of the configured rate and channels
    Samples samples;
};

// Read once the device is closed, which is when the backend completes its file.
PlayedOutput readPlayedOutput();

// The played samples from the first frame that is not silent: the backend writes silence from the
// moment the device opens.
Samples fromFirstSound(const Samples& played);
