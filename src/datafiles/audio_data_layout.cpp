#include "audio_data_layout.hpp"

#include "audio_data.hpp"
#include "io/open_file.hpp"
#include "target_file.hpp"
#include "written_file.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <cstring>
#include <filesystem>
#include <optional>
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

namespace {

// Learnt from the finished temporary file while it is still ours: its length, and the header the
// decoder that wrote it chose (FLAC's, Ogg Vorbis' and the others' each write their own).
bool learnWritten(const std::string& temporary, AudioOutcome success, WrittenFile& written)
{
    const FileHandle file = openFile(temporary, "rb");
    const std::optional<std::uint64_t> length = file ? fileLength(file.get()) : std::nullopt;
    if (!length)
        return false;
    written.bytes = *length;
    if (success != AudioOutcome::DataWritten)
        return true;
    unsigned char header[OK_DATA_HEADER_BYTES];
    ok_data_audio audio{};
    if (!readExactly(file.get(), header, sizeof header) || ok_data_audio_header(header, &audio) != OK_DATA_OK)
        return false;
    ok_data_audio_fit_length(&audio, *length);
    written = {WrittenKind::AudioData, 0, 0, audio.sample_rate, audio.channel_count, audio.sample_count, *length};
    return true;
}

}  // namespace

AudioOutcome finishAudioConversion(AudioOutcome outcome, AudioOutcome success, const std::string& temporary,
                                   const std::string& target, WrittenFile* written)
{
    if (outcome == success && written && !learnWritten(temporary, success, *written))
        outcome = AudioOutcome::TargetNotWritable;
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
