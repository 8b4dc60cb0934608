/*
 * Derives expected results from a data file's bytes alone. Header fields are little-endian at
 * offsets 0 and 4, and pixels or 16-bit samples start at offset 8. The image outcome follows the
 * 64-bit pixel count. Audio acceptance combines the channel count, the rate, whole frames and the
 * byte rate.
 */
#include "data_file_oracle.hpp"

#include <algorithm>

std::uint32_t headerField(const Bytes& bytes, std::size_t offset)
{
    // A file shorter than 8 bytes therefore declares zero pixels or zero channels.
    if (bytes.size() < offset + 4)
        return 0;
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint64_t declaredPixelCount(const Bytes& imageData)
{
    // The 64-bit product cannot wrap. For example, 0x10000 x 0x10001 = 4295032832 exceeds the
    // limit.
    return std::uint64_t{headerField(imageData, 0)} * headerField(imageData, 4);
}

ImageOutcome expectedImageOutcome(const Bytes& imageData)
{
    const std::uint64_t pixels = declaredPixelCount(imageData);
    if (pixels > kLargestPixelCount)
        return ImageOutcome::HeaderTooLarge;
    return pixels == 0 ? ImageOutcome::ImageNotSaved : ImageOutcome::ImageWritten;
}

Bytes declaredPixels(const Bytes& imageData)
{
    const std::size_t count = declaredPixelCount(imageData) * 4;
    Bytes pixels(count, 0);
    if (imageData.size() > 8)
        std::copy_n(imageData.begin() + 8, std::min(count, imageData.size() - 8), pixels.begin());
    return pixels;
}

std::uint64_t wholeFrameSamples(const Bytes& audioData)
{
    const std::uint32_t channelCount = headerField(audioData, 4);
    const std::uint64_t samples = audioData.size() < 8 ? 0 : (audioData.size() - 8) / 2;
    // Example: 1201 bytes after the header give 600 samples; with 7 channels, 600 - 5 = 595.
    return channelCount == 0 ? 0 : samples - samples % channelCount;
}

bool audioFormatIsAccepted(const Bytes& audioData)
{
    const std::uint32_t sampleRate = headerField(audioData, 0);
    const std::uint32_t channelCount = headerField(audioData, 4);
    const bool channelsKnown = channelCount == 1 || channelCount == 2 || channelCount == 4 || channelCount == 6 ||
                               channelCount == 7 || channelCount == 8;
    // A rate of 0xFFFFFFFF with 2 channels gives a byte rate of about 17 GB, so it is refused.
    return channelsKnown && sampleRate > 0 && wholeFrameSamples(audioData) > 0 &&
           std::uint64_t{sampleRate} * channelCount * 2 <= 0xFFFFFFFFu;
}

Samples samplesAfterHeader(const Bytes& audioData, std::size_t count)
{
    Samples samples;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 8 + 2 * i;
        // The caller must pass count at most wholeFrameSamples, so at + 1 stays within the bytes.
        samples.push_back(static_cast<sf::Int16>(static_cast<std::uint16_t>(audioData[at] | audioData[at + 1] << 8)));
    }
    return samples;
}
