/*
 * Reads a RIFF WAVE file's PCM or float samples and turns them into signed 16-bit samples. openWav
 * walks the chunks up to "data", taking the sample layout from "fmt ", and leaves the file at the
 * first sample. readWavSamples then reads and converts up to 64 Ki samples per fread, counting
 * down samplesLeft. A refused file gets SFML's WAV error line.
 */
#include "wav_decode.hpp"

#include "codecs/little_endian.hpp"
#include "io/open_file.hpp"

#include <SFML/System/Err.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <ostream>

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The GUID of an extensible format's subformat after its first two bytes, which hold the format tag.
constexpr unsigned char kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr std::size_t kPlainFormatBytes = 16;
constexpr std::size_t kExtensibleFormatBytes = 40;

// Samples converted per file read: large enough that the read's cost is the bytes', small
// enough that 64-bit samples keep the block at half a mebibyte.
constexpr std::uint64_t kBlockSamples = 64 * 1024;

struct SampleFormat {
    unsigned bytesPerSample = 0;
    bool isFloat = false;
};

std::optional<SampleFormat> sampleFormatOf(std::uint16_t tag, std::uint16_t bitsPerSample)
{
    // Integer PCM of 8 to 32 bits or 32- and 64-bit float; other depths are refused, so
    // bytesPerSample is never 0 after this.
    if (tag == kFormatPcm && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32))
        return SampleFormat{bitsPerSample / 8u, false};
    if (tag == kFormatFloat && (bitsPerSample == 32 || bitsPerSample == 64))
        return SampleFormat{bitsPerSample / 8u, true};
    return std::nullopt;
}

// The "fmt " chunk's fields; an extensible format names its real format in its subformat.
bool parseFormat(std::FILE* file, std::uint32_t chunkSize, WavInput& input)
{
    if (chunkSize < kPlainFormatBytes)
        return false;
    unsigned char bytes[kExtensibleFormatBytes];
    // Reads at most the 40 bytes of the extensible layout; the rest of a larger chunk is skipped
    // by the caller's seek.
    const std::size_t wanted = std::min<std::size_t>(chunkSize, sizeof bytes);
    if (!readExactly(file, bytes, wanted))
        return false;
    std::uint16_t tag = getU16le(bytes);
    const std::uint16_t bitsPerSample = getU16le(bytes + 14);
    if (tag == kFormatExtensible) {
        const std::uint16_t validBits = getU16le(bytes + 18);
        // The extensible fields need all 40 bytes; the tag is replaced by the subformat's, at
        // offset 24.
        if (wanted < kExtensibleFormatBytes || std::memcmp(bytes + 26, kSubformatTail, sizeof kSubformatTail) != 0 ||
            validBits > bitsPerSample)
            return false;
        tag = getU16le(bytes + 24);
    }
    const std::optional<SampleFormat> format = sampleFormatOf(tag, bitsPerSample);
    if (!format)
        return false;
    // The channel count at offset 2 and the sample rate at offset 4 are taken as written.
    input.channelCount = getU16le(bytes + 2);
    input.sampleRate = getU32le(bytes + 4);
    input.bytesPerSample = format->bytesPerSample;
    input.isFloat = format->isFloat;
    return true;
}

// Streaming writers leave the size 0 or 0xFFFFFFFF; a file cut short holds less than announced.
std::uint64_t dataBytes(std::uint32_t announced, std::uint64_t available)
{
    if (announced == 0 || announced == 0xFFFFFFFF)
        return available;
    // Announced 1000 with 600 left gives 600.
    return std::min<std::uint64_t>(announced, available);
}

std::int16_t fromFloat(double value)
{
    const double scaled = value * 32767.0;
    if (std::isnan(scaled))
        return 0;
    if (scaled <= -32768.0)
        return -32768;
    if (scaled >= 32767.0)
        return 32767;
    // Scaled by 32767 and rounded half up: 0.5 gives 16384, -1.0 gives -32767, and only values
    // below -1 reach -32768.
    return static_cast<std::int16_t>(std::floor(scaled + 0.5));
}

std::int16_t fromTopBytes(const unsigned char* top)
{
    // Called at offset size - 2 to take the top two bytes: a 24-bit 0x123456, stored 56 34 12,
    // gives 0x1234.
    return static_cast<std::int16_t>(getU16le(top));
}

void convert(const WavInput& input, std::uint64_t count, std::int16_t* samples)
{
    const unsigned char* bytes = input.block.data();
    const unsigned size = input.bytesPerSample;
    if (input.isFloat && size == 4) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t bits = getU32le(bytes + i * 4);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            samples[i] = fromFloat(value);
        }
    } else if (input.isFloat) {
        for (std::uint64_t i = 0; i < count; ++i) {
            // The 64-bit float's bits from two little-endian halves, low word first.
            const std::uint64_t bits = getU32le(bytes + i * 8) | std::uint64_t{getU32le(bytes + i * 8 + 4)} << 32;
            double value;
            std::memcpy(&value, &bits, sizeof value);
            samples[i] = fromFloat(value);
        }
    } else if (size == 1) {
        // Unsigned 8-bit centred on 128: 0 gives -32768, 255 gives 32512.
        for (std::uint64_t i = 0; i < count; ++i)
            samples[i] = static_cast<std::int16_t>((bytes[i] - 128) * 256);
    } else {
        // 16, 24 and 32 bits: the two most significant bytes, as SFML's reader shifts them.
        for (std::uint64_t i = 0; i < count; ++i)
            samples[i] = fromTopBytes(bytes + i * size + size - 2);
    }
}

}  // namespace

// Reads the 12-byte RIFF header from the current position and leaves the file just past it.
bool looksLikeWav(std::FILE* file)
{
    unsigned char riff[12];
    return readExactly(file, riff, sizeof riff) && std::memcmp(riff, "RIFF", 4) == 0 &&
           std::memcmp(riff + 8, "WAVE", 4) == 0;
}

namespace {

bool parseHeader(std::FILE* file, WavInput& input)
{
    input.file = file;
    const std::optional<std::uint64_t> length = fileLength(file);
    // Rewinds first, as looksLikeWav reads from wherever the file stands.
    if (!length || !seekFile(file, 0) || !looksLikeWav(file))
        return false;
    // Every chunk moves forward by at least its 8-byte header, so the walk ends at the file's end.
    std::uint64_t position = 12;
    bool formatSeen = false;
    for (;;) {
        unsigned char chunk[8];
        if (!readExactly(file, chunk, sizeof chunk))
            return false;
        position += sizeof chunk;
        const std::uint32_t size = getU32le(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // Without the format the samples have no size.
            if (!formatSeen)
                return false;
            // The bytes after the data header bound the count; a trailing partial sample is
            // dropped by the division.
            input.sampleCount = dataBytes(size, *length - position) / input.bytesPerSample;
            input.samplesLeft = input.sampleCount;
            return true;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!parseFormat(file, size, input))
                return false;
            formatSeen = true;
        }
        // Chunks are padded to even length, so a 17-byte chunk moves 18 bytes; a chunk claiming
        // past the file's end refuses the file.
        position += std::uint64_t{size} + (size & 1);
        if (position > *length || !seekFile(file, position))
            return false;
    }
}

}  // namespace

bool openWav(std::FILE* file, WavInput& input)
{
    // Cleared first, so no field from an earlier file survives a failed open.
    input = WavInput{};
    if (parseHeader(file, input))
        return true;
    // The line SFML's own WAV reader writes: a refused file's only trace.
    sf::err() << "Failed to open WAV sound file (invalid or unsupported file)" << std::endl;
    return false;
}

std::uint64_t readWavSamples(WavInput& input, std::int16_t* samples, std::uint64_t maxCount)
{
    const std::uint64_t wanted = std::min(maxCount, input.samplesLeft);
    // Sized once for the first block, which no later block exceeds.
    input.block.resize(std::min(wanted, kBlockSamples) * input.bytesPerSample);
    std::uint64_t done = 0;
    while (done < wanted) {
        const std::uint64_t count = std::min(wanted - done, kBlockSamples);
        // fread counts whole samples of bytesPerSample, so a partial sample at a cut is never
        // converted.
        const std::size_t got = std::fread(input.block.data(), input.bytesPerSample, count, input.file);
        convert(input, got, samples + done);
        done += got;
        input.samplesLeft -= got;
        // A short read means the file ended early, and nothing more is offered. With maxCount
        // 100000 and plenty left, full reads give 65536 then 34464.
        if (got < count) {
            input.samplesLeft = 0;
            break;
        }
    }
    return done;
}
