#include "audio_data.hpp"

#include "codecs/little_endian.hpp"
#include "target_file.hpp"

#include "orvantis_kelmrane/data_file.h"

#include "codecs/sound/file_input_stream.hpp"
#include "codecs/open_file.hpp"
#include "codecs/sound/sfml_file_name.hpp"
#include "codecs/sound/wav_reader.hpp"
#include "codecs/sound/wav_writer.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

namespace {

constexpr std::uint64_t kHeaderBytes = 8;
constexpr std::uint64_t kBytesPerSample = 2;

// Recordings are streamed in blocks this size rather than held whole; a block is trimmed to whole
// frames, since SFML's writers expect them (its FLAC writer loops forever on a partial frame).
constexpr std::uint64_t kBlockSamples = 64 * 1024;

std::uint64_t blockSamples(std::uint32_t channelCount)
{
    return kBlockSamples - kBlockSamples % channelCount;
}

bool hostIsLittleEndian()
{
    const std::uint16_t probe = 1;
    unsigned char firstByte = 0;
    std::memcpy(&firstByte, &probe, 1);
    return firstByte == 1;
}

// Samples are little-endian in the data file: on a little-endian host the file's bytes already are
// the samples; elsewhere each is swapped in place, which works in both directions.
void swapUnlessLittleEndian(std::vector<sf::Int16>& samples, std::uint64_t count)
{
    if (hostIsLittleEndian())
        return;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint16_t>(samples[i]);
        samples[i] = static_cast<sf::Int16>(static_cast<std::uint16_t>(value << 8 | value >> 8));
    }
}

char* bytesOf(std::vector<sf::Int16>& samples)
{
    return reinterpret_cast<char*>(samples.data());
}

// Only a regular file has a length to read: a folder opens as a stream on some systems, and opening
// a pipe waits for a writer.
bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(fileSystemPath(path), error);
}

bool openSource(const std::string& source, std::ifstream& stream)
{
    if (!isRegularFile(source))
        return false;
    stream.open(fileSystemPath(source), std::ios::binary);
    return stream.is_open();
}

// A decoder as the data file writer sees it: the format, and blocks of samples on request.
struct SoundSource {
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint64_t sampleCount = 0;
    std::function<std::uint64_t(sf::Int16*, std::uint64_t)> read;
};

AudioOutcome writeDataFile(const SoundSource& input, const std::string& path, ConversionProgress* progress)
{
    FileHandle output = openFile(path, "wb");
    if (!output)
        return AudioOutcome::TargetNotWritable;

    unsigned char header[kHeaderBytes];
    putU32le(header, input.sampleRate);
    putU32le(header + 4, input.channelCount);
    bool written = std::fwrite(header, 1, sizeof header, output.get()) == sizeof header;

    std::vector<sf::Int16> block(blockSamples(input.channelCount));
    reportTotal(progress, input.sampleCount);
    for (std::uint64_t remaining = input.sampleCount; remaining > 0 && written;) {
        if (cancelRequested(progress))
            return AudioOutcome::Cancelled;
        const std::uint64_t count = std::min<std::uint64_t>(remaining, block.size());
        // Like SFML's sound buffer, a decoder that delivers fewer samples than it announced fails.
        if (input.read(block.data(), count) != count)
            return AudioOutcome::SourceNotAudio;
        swapUnlessLittleEndian(block, count);
        written = std::fwrite(block.data(), kBytesPerSample, count, output.get()) == count;
        remaining -= count;
        reportDone(progress, input.sampleCount - remaining);
    }
    return written && std::fclose(output.release()) == 0 ? AudioOutcome::Encrypted : AudioOutcome::TargetNotWritable;
}

AudioOutcome soundToData(const SoundSource& source, const std::string& target, std::string& temporary,
                        ConversionProgress* progress)
{
    if (!audioFormatIsAccepted(source.sampleCount, source.sampleRate, source.channelCount))
        return AudioOutcome::FormatRefused;
    if (!targetIsWritable(target))
        return AudioOutcome::TargetNotWritable;
    temporary = temporaryPathBeside(target);
    return writeDataFile(source, temporary, progress);
}

// Reads one block of the data file's samples; false when the file ends early.
bool readSamples(std::ifstream& input, std::vector<sf::Int16>& block, std::uint64_t count)
{
    if (!input.read(bytesOf(block), static_cast<std::streamsize>(count * kBytesPerSample)))
        return false;
    swapUnlessLittleEndian(block, count);
    return true;
}

bool isWavName(const std::string& path)
{
    std::string extension = extensionAsSfmlSeesIt(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".wav";
}

// Hands the data file's samples to a writer block by block, with progress and cancel between
// blocks; writeBlock(samples, count) returns false when the write failed.
template <typename WriteBlock>
AudioOutcome streamSamples(std::ifstream& input, std::uint32_t channelCount, std::uint64_t sampleCount,
                           ConversionProgress* progress, WriteBlock writeBlock)
{
    std::vector<sf::Int16> block(blockSamples(channelCount));
    reportTotal(progress, sampleCount);
    for (std::uint64_t remaining = sampleCount; remaining > 0;) {
        if (cancelRequested(progress))
            return AudioOutcome::Cancelled;
        const std::uint64_t count = std::min<std::uint64_t>(remaining, block.size());
        if (!readSamples(input, block, count))
            return AudioOutcome::SourceNotReadable;
        if (!writeBlock(block.data(), count))
            return AudioOutcome::TargetNotWritable;
        remaining -= count;
        reportDone(progress, sampleCount - remaining);
    }
    return AudioOutcome::Decrypted;
}

AudioOutcome writeWavFile(std::ifstream& input, const std::string& path, std::uint32_t sampleRate,
                          std::uint32_t channelCount, std::uint64_t sampleCount, ConversionProgress* progress)
{
    if (sampleCount > kWavMaxSamples)
        return AudioOutcome::TargetNotWritable;
    FileHandle file = openFile(path, "wb");
    WavOutput output;
    if (!file || !startWav(file.get(), sampleRate, static_cast<std::uint16_t>(channelCount), output))
        return AudioOutcome::TargetNotWritable;
    const auto writeBlock = [&output](const sf::Int16* samples, std::uint64_t count) {
        return writeWavSamples(output, samples, count);
    };
    const AudioOutcome outcome = streamSamples(input, channelCount, sampleCount, progress, writeBlock);
    if (outcome != AudioOutcome::Decrypted)
        return outcome;
    return finishWav(output) && std::fclose(file.release()) == 0 ? AudioOutcome::Decrypted
                                                              : AudioOutcome::TargetNotWritable;
}

// SFML's writers report no failed write, so the finished file must announce what was written.
bool soundFileHolds(const std::string& path, std::uint32_t sampleRate, std::uint32_t channelCount,
                    std::uint64_t sampleCount)
{
    const FileHandle file = openFile(path, "rb");
    if (!file)
        return false;
    FileInputStream stream(file.get());
    sf::InputSoundFile written;
    return written.openFromStream(stream) && written.getSampleRate() == sampleRate &&
           written.getChannelCount() == channelCount && written.getSampleCount() == sampleCount;
}

AudioOutcome writeWithSfml(std::ifstream& input, const std::string& name, std::uint32_t sampleRate,
                           std::uint32_t channelCount, std::uint64_t sampleCount, ConversionProgress* progress)
{
    // SFML picks the writer from the extension; unknown ones, and rates a writer refuses, fail here.
    sf::OutputSoundFile output;
    if (!output.openFromFile(name, sampleRate, channelCount))
        return AudioOutcome::TargetNotWritable;
    const auto writeBlock = [&output](const sf::Int16* samples, std::uint64_t count) {
        output.write(samples, count);
        return true;
    };
    return streamSamples(input, channelCount, sampleCount, progress, writeBlock);
}

// FLAC and Ogg Vorbis go through SFML's writers, which open the file by a name of their own.
AudioOutcome writeSfmlSoundFile(std::ifstream& input, const std::string& path, std::uint32_t sampleRate,
                                std::uint32_t channelCount, std::uint64_t sampleCount, ConversionProgress* progress)
{
    const std::optional<SfmlFileName> name = sfmlFileName(path);
    if (!name || !openFile(path, "wb"))
        return AudioOutcome::TargetNotWritable;
    const AudioOutcome outcome = writeWithSfml(input, name->narrow, sampleRate, channelCount, sampleCount, progress);
    const bool written = outcome == AudioOutcome::Decrypted;
    if (!settleSfmlFile(*name, path, written))
        return AudioOutcome::TargetNotWritable;
    if (!written)
        return outcome;
    return soundFileHolds(path, sampleRate, channelCount, sampleCount) ? AudioOutcome::Decrypted
                                                                      : AudioOutcome::TargetNotWritable;
}

// The conversion writes to a temporary file beside the target, which replaces the target only once
// it is complete; every other ending removes it.
AudioOutcome finish(AudioOutcome outcome, AudioOutcome success, const std::string& temporary,
                    const std::string& target)
{
    if (outcome != success) {
        removeTemporary(temporary);
        return outcome;
    }
    return replaceTarget(temporary, target) ? success : AudioOutcome::TargetNotWritable;
}

}  // namespace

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

AudioOutcome audioFileToData(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    if (!isRegularFile(source))
        return AudioOutcome::SourceNotReadable;
    std::string temporary;
    AudioOutcome outcome;
    {
        // Closed before the rename, which some systems refuse over an open source.
        const FileHandle file = openFile(source, "rb");
        if (!file)
            return AudioOutcome::SourceNotReadable;
        // WAV is ours to read; whatever else SFML's FLAC and Ogg Vorbis readers take.
        if (looksLikeWav(file.get())) {
            WavInput input;
            if (!openWav(file.get(), input))
                return AudioOutcome::SourceNotAudio;
            const SoundSource sound{input.sampleRate, input.channelCount, input.sampleCount,
                                    [&](sf::Int16* samples, std::uint64_t count) {
                                        return readWavSamples(input, samples, count);
                                    }};
            outcome = soundToData(sound, target, temporary, progress);
        } else {
            FileInputStream stream(file.get());
            sf::InputSoundFile input;
            if (!input.openFromStream(stream))
                return AudioOutcome::SourceNotAudio;
            const SoundSource sound{input.getSampleRate(), input.getChannelCount(), input.getSampleCount(),
                                    [&](sf::Int16* samples, std::uint64_t count) { return input.read(samples, count); }};
            outcome = soundToData(sound, target, temporary, progress);
        }
    }
    if (temporary.empty())
        return outcome;
    return finish(outcome, AudioOutcome::Encrypted, temporary, target);
}

AudioOutcome dataToAudioFile(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    std::ifstream input;
    if (!openSource(source, input))
        return AudioOutcome::SourceNotReadable;
    input.seekg(0, std::ios::end);
    const std::streamoff length = input.tellg();
    if (length < 0)
        return AudioOutcome::SourceNotReadable;
    if (static_cast<std::uint64_t>(length) < kHeaderBytes)
        return AudioOutcome::HeaderTooShort;

    unsigned char header[OK_DATA_HEADER_BYTES];
    input.seekg(0);
    if (!input.read(reinterpret_cast<char*>(header), sizeof header))
        return AudioOutcome::SourceNotReadable;
    // A rate or channel count of 0 is refused below with every other format SFML has no use for.
    ok_data_audio audio{};
    ok_data_audio_header(header, &audio);
    ok_data_audio_fit_length(&audio, static_cast<std::uint64_t>(length));
    const std::uint32_t sampleRate = audio.sample_rate;
    const std::uint32_t channelCount = audio.channel_count;

    // A trailing odd byte is ignored, and so is an incomplete last frame.
    const std::uint64_t wholeFrameSamples = audio.frame_count * channelCount;
    if (!audioFormatIsAccepted(wholeFrameSamples, sampleRate, channelCount))
        return AudioOutcome::FormatRefused;
    if (!targetIsWritable(target))
        return AudioOutcome::TargetNotWritable;

    const std::string temporary = temporaryPathBeside(target);
    const AudioOutcome outcome =
        isWavName(target) ? writeWavFile(input, temporary, sampleRate, channelCount, wholeFrameSamples, progress)
                          : writeSfmlSoundFile(input, temporary, sampleRate, channelCount, wholeFrameSamples, progress);
    input.close();
    return finish(outcome, AudioOutcome::Decrypted, temporary, target);
}
