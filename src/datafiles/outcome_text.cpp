#include "outcome_text.hpp"

#include <cstdio>

bool succeeded(ImageOutcome outcome)
{
    return outcome == ImageOutcome::Encrypted || outcome == ImageOutcome::Decrypted;
}

bool succeeded(AudioOutcome outcome)
{
    return outcome == AudioOutcome::Encrypted || outcome == AudioOutcome::Decrypted;
}

const char* imageOutcomeText(ImageOutcome outcome)
{
    switch (outcome) {
    case ImageOutcome::Encrypted: return "Successfully Encrypted!!";
    case ImageOutcome::SourceNotImage:
    case ImageOutcome::SourceTooLarge: return "File Not Exist (or) File Type is Not Supported as Image File Type!!";
    case ImageOutcome::TargetNotWritable: return "Failed To Encrypt.";
    case ImageOutcome::Decrypted: return "Successfully Decrypted!!";
    case ImageOutcome::DataNotReadable:
    case ImageOutcome::HeaderTooLarge:
    case ImageOutcome::ImageNotSaved: return "Failed To Decrypt..";
    case ImageOutcome::Cancelled: return "Cancelled";
    }
    return "";
}

const char* imageOutcomeReason(ImageOutcome outcome)
{
    switch (outcome) {
    case ImageOutcome::SourceTooLarge: return "the image is too large: width x height x 4 must fit in 32 bits and in memory";
    case ImageOutcome::TargetNotWritable: return "cannot write the target";
    case ImageOutcome::DataNotReadable: return "cannot open the data file";
    case ImageOutcome::HeaderTooLarge: return "width x height x 4 does not fit in 32 bits";
    case ImageOutcome::ImageNotSaved: return "no image written: unknown extension, empty image or target not writable";
    case ImageOutcome::Cancelled: return "stopped on request";
    default: return "";
    }
}

const char* audioOutcomeReason(AudioOutcome outcome)
{
    switch (outcome) {
    case AudioOutcome::Encrypted:
    case AudioOutcome::Decrypted: return "";
    case AudioOutcome::SourceNotReadable: return "cannot open the source";
    case AudioOutcome::SourceNotAudio: return "not a WAV, Ogg Vorbis, FLAC, MP3 or Opus file that can be decoded";
    case AudioOutcome::SourceCutShort: return "cut short";
    case AudioOutcome::HeaderTooShort: return "shorter than the 8-byte header";
    case AudioOutcome::FormatRefused: return "no samples, or a sample rate or channel count that cannot be used";
    case AudioOutcome::TargetNotWritable: return "cannot write the target (unknown extension, a rate its format cannot take, or not writable)";
    case AudioOutcome::Cancelled: return "stopped on request";
    }
    return "";
}

std::string soundCutText(const SoundShortfall& shortfall)
{
    const auto seconds = [&](std::uint64_t frames) {
        return shortfall.sampleRate ? static_cast<double>(frames) / shortfall.sampleRate : 0.0;
    };
    char text[96];
    if (shortfall.framesAnnounced > 0)
        std::snprintf(text, sizeof text, "cut short: %.1f s of %.1f s", seconds(shortfall.framesThere),
                      seconds(shortfall.framesAnnounced));
    else
        std::snprintf(text, sizeof text, "cut short: %.1f s there, the rest missing", seconds(shortfall.framesThere));
    return text;
}
