/*
 * Captures what this process plays through ALSA into one WAV file and turns both a theme sound and
 * that recording into raw 16-bit little-endian sample bytes, so they can be compared.
 * playedSoundFile fixes one path per process, and recordingAsoundrc points ALSA's default device
 * at it. themeSoundSamples decodes the reference sound, and recordedSamples waits for the file to
 * grow and then strips its header.
 */
#include "played_sound.hpp"

#include "test_support.hpp"

#include <SFML/Audio/InputSoundFile.hpp>

#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ALSA's file plugin writes a plain 44-byte RIFF header, then the samples as played.
constexpr std::size_t kWavHeaderSize = 44;

}  // namespace

const fs::path& playedSoundFile()
{
    // Function-local statics keep the folder, and so the file path, alive and unchanged for every
    // test in the process.
    static const TempDir folder;
    static const fs::path file = folder.path() / "played.wav";
    return file;
}

std::string recordingAsoundrc()
{
    return "pcm.!default { type file; slave.pcm \"null\"; file \"" + playedSoundFile().string() +
           "\"; format \"wav\" }\n";
}

std::string themeSoundSamples(const std::string& eventId)
{
    sf::InputSoundFile file;
    if (!file.openFromFile("/usr/share/sounds/freedesktop/stereo/" + eventId + ".oga"))
        return {};
    std::vector<sf::Int16> samples(static_cast<std::size_t>(file.getSampleCount()));
    // Shrinks the buffer to the count that read actually returned, in case it is less than the
    // file announced.
    samples.resize(static_cast<std::size_t>(file.read(samples.data(), samples.size())));
    std::string bytes;
    for (const sf::Int16 sample : samples) {
        // The cast to unsigned comes before the shift, and the low byte is written first, matching
        // WAV's byte order.
        const auto bits = static_cast<sf::Uint16>(sample);
        bytes += static_cast<char>(bits & 0xFF);
        bytes += static_cast<char>(bits >> 8);
    }
    return bytes;
}

std::string recordedSamples(const fs::path& wav, std::size_t sampleBytes, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    const auto sizeNow = [&wav] {
        std::error_code missing;
        const std::uintmax_t size = fs::file_size(wav, missing);
        return missing ? 0 : size;
    };
    // Waits until header plus samples have arrived, for example 44 + 100000 bytes, or until the
    // deadline passes.
    while (std::chrono::steady_clock::now() < end && sizeNow() < kWavHeaderSize + sampleBytes)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string file = readFile(wav);
    // RIFF, WAVE and data must sit at offsets 0, 8 and 36. A short or different file gives ""
    // instead of samples.
    if (file.size() < kWavHeaderSize || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0 ||
        file.compare(36, 4, "data") != 0)
        return {};
    return file.substr(kWavHeaderSize);
}
