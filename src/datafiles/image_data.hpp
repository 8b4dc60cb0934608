#pragma once
// The image data file: width and height as unsigned 32-bit little-endian numbers, then the
// decoded pixels as 8-bit RGBA, rows top to bottom, no padding. No magic number, no checksum.

#include "conversion_progress.hpp"
#include "written_file.hpp"

#include <string>

enum class ImageOutcome {
    DataWritten,        // data file written
    SourceNotImage,     // Image to Data: source missing or not decodable
    SourceTooLarge,     // Image to Data: width x height x 4 beyond 32 bits, or beyond the memory
    TargetNotWritable,  // Image to Data: target not writable, or a write, the close or the rename failed
    ImageWritten,       // image file written
    DataNotReadable,    // Data to Image: source cannot be opened
    HeaderTooLarge,     // Data to Image: width x height x 4 does not fit in 32 bits
    ImageNotSaved,      // Data to Image: target not writable, no encoder for the extension, width or
                        // height 0 or beyond the format, a read, a write or the close failed, or the
                        // rename failed
    Cancelled,          // either direction: stopped on request; no file written, the target as it was
};

// What a game's loader may want other than the file's plain layout; none of it by default.
struct ImageDataOptions {
    bool flipY = false;          // the data file's rows bottom to top (OpenGL's texture origin)
    bool premultiply = false;    // Image to Data: colour multiplied by alpha
    bool unpremultiply = false;  // Data to Image: colour divided by alpha
    int quality = 0;             // Data to Image to WebP or JPEG: 1 to 100; 0, the format's own
                                 // (WebP lossless, JPEG 90)
    int effort = -1;             // Data to Image to lossless WebP: 0 (fastest) to 9 (smallest), as
                                 // cwebp's -z; -1, ours (3)
};

// Whether the target's extension names a format written at a quality (WebP, JPEG).
bool imageTargetTakesQuality(const std::string& target);
// Whether the target's extension names a format written with an effort (WebP).
bool imageTargetTakesEffort(const std::string& target);

// Progress counts image rows; a cancel request is honoured between blocks of rows. `written`, when
// given, takes what a successful conversion wrote.
ImageOutcome imageFileToData(const std::string& source, const std::string& target,
                             ConversionProgress* progress = nullptr);
ImageOutcome dataToImageFile(const std::string& source, const std::string& target,
                             ConversionProgress* progress = nullptr);
ImageOutcome imageFileToDataWith(const ImageDataOptions& options, const std::string& source, const std::string& target,
                                 ConversionProgress* progress = nullptr, WrittenFile* written = nullptr);
ImageOutcome dataToImageFileWith(const ImageDataOptions& options, const std::string& source, const std::string& target,
                                 ConversionProgress* progress = nullptr, WrittenFile* written = nullptr);
