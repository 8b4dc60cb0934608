/*
 * Builds the data files' bytes by hand: two 32-bit little-endian header fields, then the payload.
 * Image pixels are copied as given, and audio samples become 16-bit little-endian two's
 * complement. Alongside, it provides a fixed sample sequence, a sorted folder listing for
 * before-and-after comparisons, and gtest printers that name outcome enum values.
 */
#include "data_files.hpp"

#include <iterator>

const Bytes kPreviousTarget{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', '\n'};

namespace {

// Lowest byte first; for example 259 becomes 03 01 00 00.
void putU32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

}  // namespace

Bytes imageDataFile(std::uint32_t width, std::uint32_t height, const Bytes& pixels)
{
    Bytes bytes;
    putU32(bytes, width);
    putU32(bytes, height);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

Bytes audioDataFile(std::uint32_t sampleRate, std::uint32_t channelCount, const Samples& samples)
{
    Bytes bytes;
    putU32(bytes, sampleRate);
    putU32(bytes, channelCount);
    for (sf::Int16 sample : samples) {
        // The unsigned cast keeps the two's complement bits, so -1 is written as FF FF and -256 as
        // 00 FF.
        const auto value = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<unsigned char>(value));
        bytes.push_back(static_cast<unsigned char>(value >> 8));
    }
    return bytes;
}

Samples knownSamples(std::size_t count)
{
    const sf::Int16 edges[] = {-32768, 32767, 0, -1, 1, 256, -256, 0x1234};
    Samples samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = i < std::size(edges) ? edges[i]
                                          : static_cast<sf::Int16>(static_cast<std::uint16_t>(i * 40503u + 17));
    return samples;
}

std::set<std::string> entriesOf(const ScratchFolder& folder)
{
    const std::vector<std::string> entries = folder.entries();
    // A set sorts the names and drops duplicates, so two listings compare equal whatever order the
    // folder returns them in.
    return {entries.begin(), entries.end()};
}

// gtest prints the value's name in failure messages. A value that no case covers falls back to its
// number.
void PrintTo(ImageOutcome outcome, std::ostream* out)
{
    switch (outcome) {
    case ImageOutcome::DataWritten: *out << "DataWritten"; return;
    case ImageOutcome::SourceNotImage: *out << "SourceNotImage"; return;
    case ImageOutcome::SourceTooLarge: *out << "SourceTooLarge"; return;
    case ImageOutcome::TargetNotWritable: *out << "TargetNotWritable"; return;
    case ImageOutcome::ImageWritten: *out << "ImageWritten"; return;
    case ImageOutcome::DataNotReadable: *out << "DataNotReadable"; return;
    case ImageOutcome::HeaderTooLarge: *out << "HeaderTooLarge"; return;
    case ImageOutcome::ImageNotSaved: *out << "ImageNotSaved"; return;
    case ImageOutcome::Cancelled: *out << "Cancelled"; return;
    }
    *out << "ImageOutcome(" << static_cast<int>(outcome) << ")";
}

void PrintTo(AudioOutcome outcome, std::ostream* out)
{
    switch (outcome) {
    case AudioOutcome::DataWritten: *out << "DataWritten"; return;
    case AudioOutcome::SoundWritten: *out << "SoundWritten"; return;
    case AudioOutcome::SourceNotReadable: *out << "SourceNotReadable"; return;
    case AudioOutcome::SourceNotAudio: *out << "SourceNotAudio"; return;
    case AudioOutcome::SourceCutShort: *out << "SourceCutShort"; return;
    case AudioOutcome::HeaderTooShort: *out << "HeaderTooShort"; return;
    case AudioOutcome::FormatRefused: *out << "FormatRefused"; return;
    case AudioOutcome::TargetNotWritable: *out << "TargetNotWritable"; return;
    case AudioOutcome::Cancelled: *out << "Cancelled"; return;
    }
    *out << "AudioOutcome(" << static_cast<int>(outcome) << ")";
}
