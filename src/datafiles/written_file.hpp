#pragma once
// What a conversion wrote, as the conversion itself knows it: nobody reads the file back to learn it.

#include <cstdint>

enum class WrittenKind {
    Nothing,    // the conversion failed or was cancelled
    ImageData,  // Image to Data
    Image,      // Data to Image
    AudioData,  // Audio to Data
    Sound,      // Data to Audio
};

struct WrittenFile {
    WrittenKind kind = WrittenKind::Nothing;
    std::uint32_t width = 0;  // images and image data files
    std::uint32_t height = 0;
    std::uint32_t sampleRate = 0;  // sounds and audio data files: the samples' own rate and count,
    std::uint32_t channelCount = 0;
    std::uint64_t sampleCount = 0;  // all channels' samples together
    std::uint64_t bytes = 0;        // the file's length
};
