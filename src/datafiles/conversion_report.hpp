#pragma once
// A conversion as the window and the command line run it: one call that converts, times itself
// and says what it did, one named outcome per cause, and what it wrote. outcome_text.hpp words it.

#include "audio_data.hpp"
#include "conversion_progress.hpp"
#include "image_data.hpp"
#include "written_file.hpp"

#include <string>

enum class ConversionKind { ImageToData, DataToImage, AudioToData, DataToAudio };

enum class ConversionOutcome {
    Written,
    NoSource,             // no source file name was given
    SourceMissing,        // the source does not exist, or vanished before it could be read
    SourceUnreadable,     // the source exists but cannot be opened or read
    SourceUnsupported,    // not an image or sound file that can be decoded, or an image cut short
    SourceCutShort,       // Audio to Data: a sound whose data ends before its announced length
    SourceTooLarge,       // Image to Data: width x height x 4 beyond 32 bits or beyond the memory
    DataTooShort,         // a data file shorter than its 8-byte header
    DataTooLarge,         // Data to Image: the header's width x height x 4 beyond 32 bits
    FormatRefused,        // no whole frame, or a rate or channel count that cannot be used
    NoTarget,             // no target file name was given
    TargetFolderMissing,  // the target's folder does not exist
    TargetNotCreatable,   // the target cannot be created or replaced (read-only, a folder in the way)
    TargetTypeUnknown,    // no writer for the target's extension
    TargetRefused,        // the target's writer refuses the image's size or the sound's rate
    DiskFull,             // the disk or the file size limit ran out while writing
    WriteFailed,          // any other failed write, close or rename
    Cancelled,            // stopped on request; the target as it was
};

struct ConversionRequest {
    ConversionKind kind = ConversionKind::ImageToData;
    std::string source;
    std::string target;
    ImageDataOptions imageOptions;  // image conversions only
};

struct ConversionReport {
    ConversionRequest request;
    ConversionOutcome outcome = ConversionOutcome::Written;
    // The outcome the image message boxes and the command line's words are chosen from: the
    // one of the conversion's own kind is set.
    ImageOutcome imageOutcome = ImageOutcome::Cancelled;
    AudioOutcome audioOutcome = AudioOutcome::Cancelled;
    WrittenFile written;
    SoundShortfall shortfall;  // how much of a sound cut short was there
    double seconds = 0;  // from the call to the end, the target in place
};

bool isImageConversion(ConversionKind kind);
bool succeeded(const ConversionReport& report);

// Runs the request to the end; never throws for a file's content, only when memory or threads fail.
ConversionReport runConversion(const ConversionRequest& request, ConversionProgress* progress = nullptr);
