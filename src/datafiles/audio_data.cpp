#include "audio_data.hpp"

#include "little_endian.hpp"
#include "target_file.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// What SFML's sound buffer takes: at least one sample, a rate, and a channel count OpenAL has a 16-bit
// format for. The byte rate must also fit in 32 bits: OpenAL takes the rate as a signed int, and SFML's
// WAV writer stores rate x channels x 2 in a 32-bit header field without checking it.
bool formatIsAccepted(std::uint64_t sampleCount, std::uint32_t sampleRate, std::uint32_t channelCount)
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
bool openSource(const std::string& source, std::ifstream& stream)
{
    const std::filesystem::path path = fileSystemPath(source);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    stream.open(path, std::ios::binary);
    return stream.is_open();
}

// SFML's WAV reader divides by the sample size from the "fmt " chunk when it meets the "data"
// chunk: a WAV file whose "data" chunk comes first (or whose "fmt " chunk is misnamed) would end
// the program with SIGFPE. Files that are not RIFF WAVE are left to SFML's other readers.
bool wavFormatPrecedesData(std::ifstream& stream)
{
    unsigned char riff[12];
    if (!stream.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return true;
    for (;;) {
        unsigned char chunk[8];
        if (!stream.read(reinterpret_cast<char*>(chunk), sizeof chunk))
            return true;  // no "data" chunk: SFML's reader fails by itself
        if (std::memcmp(chunk, "fmt ", 4) == 0)
            return true;
        if (std::memcmp(chunk, "data", 4) == 0)
            return false;
        stream.seekg(getU32le(chunk + 4), std::ios::cur);
    }
}

AudioOutcome writeDataFile(sf::InputSoundFile& input, const std::string& path, ConversionProgress* progress)
{
    std::ofstream output(fileSystemPath(path), std::ios::binary | std::ios::trunc);
    if (!output.is_open())
        return AudioOutcome::TargetNotWritable;

    unsigned char header[kHeaderBytes];
    putU32le(header, input.getSampleRate());
    putU32le(header + 4, input.getChannelCount());
    output.write(reinterpret_cast<const char*>(header), sizeof header);

    std::vector<sf::Int16> block(blockSamples(input.getChannelCount()));
    reportTotal(progress, input.getSampleCount());
    for (std::uint64_t remaining = input.getSampleCount(); remaining > 0 && output;) {
        if (cancelRequested(progress))
            return AudioOutcome::Cancelled;
        const std::uint64_t count = std::min<std::uint64_t>(remaining, block.size());
        // Like SFML's sound buffer, a decoder that delivers fewer samples than it announced fails.
        if (input.read(block.data(), count) != count)
            return AudioOutcome::SourceNotAudio;
        swapUnlessLittleEndian(block, count);
        output.write(bytesOf(block), static_cast<std::streamsize>(count * kBytesPerSample));
        remaining -= count;
        reportDone(progress, input.getSampleCount() - remaining);
    }
    output.close();
    return output ? AudioOutcome::Encrypted : AudioOutcome::TargetNotWritable;
}

// SFML's WAV writer asserts that its last write succeeded, and Debian's build keeps asserts: a disk
// filling up under it would end the program. So a block is only handed over while the disk has
// room for it and for what the writer may still hold in its stream buffer.
bool diskHasRoomFor(const std::filesystem::path& folder, std::uint64_t blockBytes)
{
    constexpr std::uint64_t kBufferedBytes = 64 * 1024;
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    return error || space.available >= blockBytes + kBufferedBytes;
}

// SFML's writers report no failed write, so the finished file must announce what was written.
bool soundFileHolds(const std::string& path, std::uint32_t sampleRate, std::uint32_t channelCount,
                    std::uint64_t sampleCount)
{
    sf::InputSoundFile written;
    return written.openFromFile(path) && written.getSampleRate() == sampleRate &&
           written.getChannelCount() == channelCount && written.getSampleCount() == sampleCount;
}

AudioOutcome writeSoundFile(std::ifstream& input, const std::string& path, std::uint32_t sampleRate,
                            std::uint32_t channelCount, std::uint64_t sampleCount, ConversionProgress* progress)
{
    {
        // SFML picks the writer from the extension; unknown ones, and rates a writer refuses, fail here.
        sf::OutputSoundFile output;
        if (!output.openFromFile(path, sampleRate, channelCount))
            return AudioOutcome::TargetNotWritable;

        const std::filesystem::path parent = fileSystemPath(path).parent_path();
        const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
        std::vector<sf::Int16> block(blockSamples(channelCount));
        reportTotal(progress, sampleCount);
        for (std::uint64_t remaining = sampleCount; remaining > 0;) {
            if (cancelRequested(progress))
                return AudioOutcome::Cancelled;
            const std::uint64_t count = std::min<std::uint64_t>(remaining, block.size());
            if (!diskHasRoomFor(folder, count * kBytesPerSample))
                return AudioOutcome::TargetNotWritable;
            if (!input.read(bytesOf(block), static_cast<std::streamsize>(count * kBytesPerSample)))
                return AudioOutcome::SourceNotReadable;
            swapUnlessLittleEndian(block, count);
            output.write(block.data(), count);
            remaining -= count;
            reportDone(progress, sampleCount - remaining);
        }
    }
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

AudioOutcome audioFileToData(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    std::ifstream probe;
    if (!openSource(source, probe))
        return AudioOutcome::SourceNotReadable;
    if (!wavFormatPrecedesData(probe))
        return AudioOutcome::SourceNotAudio;
    probe.close();

    std::string temporary;
    AudioOutcome outcome;
    {
        // Closed before the rename, which some systems refuse over an open source.
        sf::InputSoundFile input;
        if (!input.openFromFile(source))
            return AudioOutcome::SourceNotAudio;
        if (!formatIsAccepted(input.getSampleCount(), input.getSampleRate(), input.getChannelCount()))
            return AudioOutcome::FormatRefused;
        if (!targetIsWritable(target))
            return AudioOutcome::TargetNotWritable;
        temporary = temporaryPathBeside(target);
        outcome = writeDataFile(input, temporary, progress);
    }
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

    unsigned char header[kHeaderBytes];
    input.seekg(0);
    if (!input.read(reinterpret_cast<char*>(header), sizeof header))
        return AudioOutcome::SourceNotReadable;
    const std::uint32_t sampleRate = getU32le(header);
    const std::uint32_t channelCount = getU32le(header + 4);

    // A trailing odd byte is ignored, and so is an incomplete last frame.
    const std::uint64_t sampleCount = (static_cast<std::uint64_t>(length) - kHeaderBytes) / kBytesPerSample;
    const std::uint64_t wholeFrameSamples = channelCount > 0 ? sampleCount - sampleCount % channelCount : 0;
    if (!formatIsAccepted(wholeFrameSamples, sampleRate, channelCount))
        return AudioOutcome::FormatRefused;
    if (!targetIsWritable(target))
        return AudioOutcome::TargetNotWritable;

    const std::string temporary = temporaryPathBeside(target);
    const AudioOutcome outcome = writeSoundFile(input, temporary, sampleRate, channelCount, wholeFrameSamples, progress);
    input.close();
    return finish(outcome, AudioOutcome::Decrypted, temporary, target);
}

// Audio conversions show nothing: SFML's own error lines are the only trace of a failure.
void convertAudioToData(const std::string& source, const std::string& target)
{
    static_cast<void>(audioFileToData(source, target));
}

void convertDataToAudio(const std::string& source, const std::string& target)
{
    static_cast<void>(dataToAudioFile(source, target));
}
