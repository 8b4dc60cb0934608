#include "audio_data_layout.hpp"

#include "audio_data.hpp"
#include "target_file.hpp"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

bool hostIsLittleEndian()
{
    const std::uint16_t probe = 1;
    unsigned char firstByte = 0;
    std::memcpy(&firstByte, &probe, 1);
    return firstByte == 1;
}

}  // namespace

void swapUnlessLittleEndian(std::int16_t* samples, std::uint64_t count)
{
    if (hostIsLittleEndian())
        return;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint16_t>(samples[i]);
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value << 8 | value >> 8));
    }
}

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(fileSystemPath(path), error);
}

AudioOutcome finishAudioConversion(AudioOutcome outcome, AudioOutcome success, const std::string& temporary,
                                   const std::string& target)
{
    if (outcome != success) {
        removeTemporary(temporary);
        return outcome;
    }
    return replaceTarget(temporary, target) ? success : AudioOutcome::TargetNotWritable;
}

// What SFML's sound buffer takes: at least one sample, a rate, and a channel count OpenAL has a 16-bit
// format for. The byte rate must also fit in 32 bits: OpenAL takes the rate as a signed int, and SFML's
// WAV writer stores rate x channels x 2 in a 32-bit header field without checking it.
bool audioFormatIsAccepted(std::uint64_t sampleCount, std::uint32_t sampleRate, std::uint32_t channelCount)
{
    switch (channelCount) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 7:
    case 8:
        break;
    default:
        return false;
    }
    const std::uint64_t byteRate = std::uint64_t{sampleRate} * channelCount * kBytesPerSample;
    return sampleCount > 0 && sampleRate > 0 && byteRate <= UINT32_MAX;
}
