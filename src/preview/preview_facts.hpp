#pragma once
// What the preview knows of the file a panel's source field names, found without ImGui: the
// file is opened, read and closed within one call.

#include "thumbnail.hpp"
#include "waveform.hpp"

#include "datafiles/conversion_progress.hpp"

#include <cstdint>
#include <optional>
#include <string>

// Which panel asks, and how its mode reads the file.
enum class PreviewMode {
    MediaFile,  // Encrypt panel: an image or a sound, told apart by content
    ImageData,  // Decrypt panel, "Data to Image"
    AudioData,  // Decrypt panel, "Data to Audio"
};

struct PreviewRequest {
    std::string path;
    PreviewMode mode = PreviewMode::MediaFile;
    bool operator==(const PreviewRequest& other) const { return path == other.path && mode == other.mode; }
    bool operator!=(const PreviewRequest& other) const { return !(*this == other); }
};

enum class PreviewKind {
    Nothing,    // reason says why
    Image,      // an image file
    Sound,      // a sound file
    ImageData,  // an image data file
    AudioData,  // an audio data file
};

// How an image data file's length fits its header.
enum class DataLength {
    Whole,  // 8 + width x height x 4 bytes
    Short,  // missingPixels will be transparent black
    Long,   // extraBytes beyond the pixels are ignored
};

// The other data file a header fits, when it does not fit the chosen mode.
struct OtherReading {
    bool looksLikeAudio = false;  // else like an image
    std::uint32_t first = 0;      // sample rate, or width
    std::uint32_t second = 0;     // channel count, or height
    std::uint64_t frames = 0;     // for audio
};

struct PreviewFacts {
    PreviewKind kind = PreviewKind::Nothing;
    std::string reason;        // Nothing: why
    std::string format;        // the format recognised: "PNG", "WAV", ...
    std::uint64_t fileBytes = 0;
    bool complete = true;      // false when the preview was cancelled half way
    std::string problem;       // a file of its kind that the conversion will refuse, and why
    // Images and image data files.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<Thumbnail> thumbnail;
    DataLength length = DataLength::Whole;
    std::uint64_t missingPixels = 0;
    std::uint64_t extraBytes = 0;
    // Sounds and audio data files.
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint64_t frames = 0;  // whole frames a conversion keeps
    Waveform waveform;
    std::optional<OtherReading> other;
};

// Progress counts rows or samples; a cancel request stops the reading with complete false.
PreviewFacts previewFile(const PreviewRequest& request, ConversionProgress* progress = nullptr);

// The reasons for showing nothing.
extern const char* const kNoSuchFile;
extern const char* const kAFolder;
extern const char* const kNotReadable;
extern const char* const kNotMedia;
extern const char* const kShorterThanHeader;
