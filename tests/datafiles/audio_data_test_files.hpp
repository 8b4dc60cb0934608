#pragma once
// What the audio data file tests make for themselves: data files byte by byte, and sound files
// through SFML's own decoders and encoders.

#include "datafiles/audio_data.hpp"
#include "data_files.hpp"
#include "riff_bytes.hpp"
#include "scratch_folder.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/OutputSoundFile.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

inline std::set<std::string> folderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder)))
        names.insert(entry.path().filename().u8string());
    return names;
}

// A plain PCM WAV file made by hand, so its header can announce what its data does not hold.
inline Bytes wavFile(std::uint32_t sampleRate, std::uint16_t channelCount, std::uint32_t announcedSamples,
                     const Samples& samples)
{
    Bytes bytes{'R', 'I', 'F', 'F'};
    putU32(bytes, 36 + announcedSamples * 2);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putU32(bytes, 16);
    putU16(bytes, 1);
    putU16(bytes, channelCount);
    putU32(bytes, sampleRate);
    putU32(bytes, sampleRate * channelCount * 2);
    putU16(bytes, static_cast<std::uint16_t>(channelCount * 2));
    putU16(bytes, 16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    putU32(bytes, announcedSamples * 2);
    for (sf::Int16 sample : samples)
        putU16(bytes, static_cast<std::uint16_t>(sample));
    return bytes;
}

// A tone that survives lossy coding: each channel its own pitch, so swapped channels show.
inline Samples tone(std::size_t frames, unsigned channelCount, unsigned sampleRate)
{
    Samples samples(frames * channelCount);
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (unsigned channel = 0; channel < channelCount; ++channel)
            samples[frame * channelCount + channel] = static_cast<sf::Int16>(
                10000 * std::sin(6.283185307 * (50.0 + 10.0 * channel) * static_cast<double>(frame) / sampleRate));
    return samples;
}

struct Sound {
    bool opened = false;
    unsigned sampleRate = 0;
    unsigned channelCount = 0;
    sf::Uint64 announcedSamples = 0;
    Samples samples;
};

inline bool writeSound(const std::string& path, unsigned sampleRate, unsigned channelCount, const Samples& samples)
{
    sf::OutputSoundFile out;
    if (!out.openFromFile(path, sampleRate, channelCount))
        return false;
    out.write(samples.data(), samples.size());
    return true;
}

inline Sound readSound(const std::string& path)
{
    Sound sound;
    sf::InputSoundFile in;
    if (!in.openFromFile(path))
        return sound;
    sound.opened = true;
    sound.sampleRate = in.getSampleRate();
    sound.channelCount = in.getChannelCount();
    sound.announcedSamples = in.getSampleCount();
    sound.samples.resize(static_cast<std::size_t>(sound.announcedSamples));
    sound.samples.resize(static_cast<std::size_t>(in.read(sound.samples.data(), sound.announcedSamples)));
    return sound;
}

// Mean absolute difference, for lossy round trips; the sizes must match.
inline double meanDifference(const Samples& a, const Samples& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += std::abs(static_cast<double>(a[i]) - b[i]);
    return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

// SFML's FLAC writer loops forever when handed a partial frame: Data to Audio runs on a thread of its
// own, so a hang fails the test with a message instead of stalling the suite (the thread is then
// abandoned, and the test's CTest timeout ends the process).
inline std::optional<AudioOutcome> dataToAudioWithin(const std::string& source, const std::string& target)
{
    auto result = std::make_shared<std::promise<AudioOutcome>>();
    std::future<AudioOutcome> done = result->get_future();
    std::thread([result, source, target] { result->set_value(dataToAudioFile(source, target)); }).detach();
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return std::nullopt;
    return done.get();
}
