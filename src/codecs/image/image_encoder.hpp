#pragma once
// Our image encoders: each writes one file format from 8-bit RGBA rows that it asks for block by
// block, in the order its format stores them, so no encoder holds more than a block of the image.
// One table picks the encoder by the target name's extension.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Fills `pixels` with `count` rows starting at row `first` (0 is the top), each width x 4 bytes of
// RGBA, top to bottom. False stops the encoder: the source failed or a cancel was requested.
using RowSource = std::function<bool(std::uint32_t first, std::uint32_t count, unsigned char* pixels)>;

// The quality a lossy format is written at, 1 (smallest) to 100; kFormatQuality keeps the
// format's own choice: WebP lossless, JPEG quality 90.
constexpr int kFormatQuality = 0;
constexpr int kLowestQuality = 1;
constexpr int kHighestQuality = 100;

// How hard WebP's lossless encoder searches, as cwebp's -z: 0 (fastest) to 9 (smallest);
// kFormatEffort keeps ours, 3.
constexpr int kFormatEffort = -1;
constexpr int kLowestEffort = 0;
constexpr int kHighestEffort = 9;

// What a format that offers a choice is written with; each encoder reads what concerns it.
struct EncoderChoices {
    int quality = kFormatQuality;
    int effort = kFormatEffort;
};

struct ImageEncoder {
    const char* extension;  // lower case, with its dot
    bool lossy;             // whether encode honours a quality; the others ignore it
    bool effortful;         // whether encode honours an effort (when lossless)
    // Whether the format can hold an image of these sides; both are at least 1.
    bool (*takes)(std::uint32_t width, std::uint32_t height);
    // Writes the whole file to `out`; false when `rows` or a write failed. `out` is closed by the caller.
    bool (*encode)(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows,
                   const EncoderChoices& choices);
};

// The encoder for an extension such as ".PNG" (dot included, case ignored); null when none.
const ImageEncoder* encoderForExtension(const std::string& extension);

// How many rows an encoder asks for at once: blocks of about a mebibyte, at least one row.
std::uint32_t rowsPerBlock(std::uint32_t width, std::uint32_t height);
