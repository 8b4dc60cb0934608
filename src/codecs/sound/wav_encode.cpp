/*
 * Writes a 16-bit PCM WAV file through one WavOutput. startWav lays down the 44-byte header,
 * writeWavSamples appends little-endian samples from a reused block and counts dataBytes, and
 * finishWav seeks back to fill in both sizes and flushes. The failed flag is sticky: after the
 * first failed write, seek or flush, no later write happens and every call returns false until
 * startWav resets the output.
 */
#include "wav_encode.hpp"

#include "codecs/little_endian.hpp"
#include "io/open_file.hpp"

#include <algorithm>

namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr std::uint64_t kBlockSamples = 64 * 1024;

// Once failed is set nothing more is written, and a short fwrite sets it.
bool writeAll(WavOutput& output, const unsigned char* bytes, std::size_t count)
{
    if (!output.failed && std::fwrite(bytes, 1, count, output.file) != count)
        output.failed = true;
    return !output.failed;
}

bool writeAt(WavOutput& output, std::uint64_t offset, std::uint32_t value)
{
    unsigned char bytes[4];
    putU32le(bytes, value);
    // A failed seek marks the output failed, so writeAll writes nothing at the current position.
    if (!output.failed && !seekFile(output.file, offset))
        output.failed = true;
    return writeAll(output, bytes, sizeof bytes);
}

}  // namespace

bool startWav(std::FILE* file, std::uint32_t sampleRate, std::uint16_t channelCount, WavOutput& output)
{
    output = WavOutput{};
    output.file = file;
    // As SFML writes it; the byte rate wraps where SFML's does, so callers keep it within 32 bits.
    unsigned char header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // Bytes left out of the initialiser are zero, so the RIFF size at 4 and the data size at 40
    // stay 0 until finishWav. For 44100 Hz stereo the byte rate is 44100 x 2 x 2 = 176400 and the
    // block align is 4.
    putU32le(header + 16, 16);
    putU16le(header + 20, 1);
    putU16le(header + 22, channelCount);
    putU32le(header + 24, sampleRate);
    putU32le(header + 28, static_cast<std::uint32_t>(sampleRate * channelCount * 2u));
    putU16le(header + 32, static_cast<std::uint16_t>(channelCount * 2));
    putU16le(header + 34, 16);
    std::copy_n("data", 4, header + 36);
    return writeAll(output, header, sizeof header);
}

bool writeWavSamples(WavOutput& output, const std::int16_t* samples, std::uint64_t count)
{
    // The limit minus what is already written is compared, so the check itself cannot overflow.
    if (count > kWavMaxSamples - output.dataBytes / 2)
        output.failed = true;
    output.block.resize(static_cast<std::size_t>(std::min(count, kBlockSamples) * 2));
    for (std::uint64_t done = 0; done < count && !output.failed;) {
        const std::uint64_t n = std::min(count - done, kBlockSamples);
        for (std::uint64_t i = 0; i < n; ++i)
            putU16le(output.block.data() + i * 2, static_cast<std::uint16_t>(samples[done + i]));
        writeAll(output, output.block.data(), static_cast<std::size_t>(n * 2));
        done += n;
    }
    output.dataBytes += count * 2;
    return !output.failed;
}

bool finishWav(WavOutput& output)
{
    // The limit checked in writeWavSamples keeps dataBytes within 32 bits. The RIFF size counts
    // everything after its own 8 bytes, which is data + 36.
    const auto dataBytes = static_cast<std::uint32_t>(output.dataBytes);
    writeAt(output, 4, dataBytes + kHeaderBytes - 8);
    writeAt(output, 40, dataBytes);
    if (!output.failed && std::fflush(output.file) != 0)
        output.failed = true;
    return !output.failed;
}
