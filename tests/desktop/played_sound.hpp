#pragma once
// Makes the beep observable: ALSA's default device is sent to a WAV file through ~/.asoundrc,
// and what lands there is compared with the sound theme's file for the event. ALSA reads
// ~/.asoundrc once per process, so every test of a process gets the same one and the same file.

#include <chrono>
#include <filesystem>
#include <string>

// Where ALSA's default device writes everything played in this process.
const std::filesystem::path& playedSoundFile();

// The ~/.asoundrc that sends ALSA's default device to playedSoundFile().
std::string recordingAsoundrc();

// The freedesktop theme's sound for eventId as 16-bit little-endian samples, or "" if missing.
std::string themeSoundSamples(const std::string& eventId);

// The samples of the WAV file once it holds sampleBytes of them, or what it holds at the deadline.
std::string recordedSamples(const std::filesystem::path& wav, std::size_t sampleBytes,
                            std::chrono::milliseconds deadline);
