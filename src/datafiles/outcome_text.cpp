/*
 * Turns a conversion's report into the words the window and the command line show. Two tables hold
 * one row per image or per audio outcome, indexed by the outcome's value, so each row's place must
 * follow the enum's order. A row gives the message box text, the command line's reason, which file
 * the result line names, and the words after that name. resultLine and commandLineReason first
 * handle the report-level outcomes that no row covers, then pick the table by the request's kind.
 */
#include "outcome_text.hpp"

#include "amount_text.hpp"
#include "target_file.hpp"

#include <cstdio>
#include <iterator>

namespace {

// Which file a failure's words are about, and those words after the file's name.
enum class Side { Source, Target };

// One outcome's words; line is appended straight to a bare file name, so it starts with a space or
// an apostrophe.
struct Words {
    const char* box;     // the image message box's text; null for sounds
    const char* reason;  // the command line's reason; "" where the box says it all
    Side side;
    const char* line;    // the result line's words after the file's name
};

// Indexed by ImageOutcome's value: the row comments name the enumerator each row must stand for.
const Words kImageWords[] = {
    // DataWritten
    {"Successfully Encrypted!!", "", Side::Target, ""},
    // SourceNotImage
    {"File Not Exist (or) File Type is Not Supported as Image File Type!!", "", Side::Source,
     " is not an image file that can be read"},
    // SourceTooLarge
    {"File Not Exist (or) File Type is Not Supported as Image File Type!!",
     "the image is too large: width x height x 4 must fit in 32 bits and in memory", Side::Source,
     " is too large: width x height x 4 must fit in 32 bits"},
    // TargetNotWritable
    {"Failed To Encrypt.", "cannot write the target", Side::Target, " cannot be written"},
    // ImageWritten
    {"Successfully Decrypted!!", "", Side::Target, ""},
    // DataNotReadable
    {"Failed To Decrypt..", "cannot open the data file", Side::Source, " cannot be opened"},
    // HeaderTooLarge
    {"Failed To Decrypt..", "width x height x 4 does not fit in 32 bits", Side::Source,
     "'s width x height x 4 does not fit in 32 bits"},
    // ImageNotSaved
    {"Failed To Decrypt..", "no image written: unknown extension, empty image or target not writable", Side::Target,
     " could not be written: its extension is not .bmp, .png, .tga, .jpg, .jpeg, .qoi, .webp, .tif or .tiff, "
     "the image is empty, or the file is not writable"},
    // Cancelled
    {"Cancelled", "stopped on request", Side::Target, ""},
};

const Words kAudioWords[] = {
    // DataWritten
    {nullptr, "", Side::Target, ""},
    // SoundWritten
    {nullptr, "", Side::Target, ""},
    // SourceNotReadable
    {nullptr, "cannot open the source", Side::Source, " cannot be read"},
    // SourceNotAudio
    {nullptr, "not a WAV, Ogg Vorbis, FLAC, MP3 or Opus file that can be decoded", Side::Source,
     " is not a WAV, Ogg Vorbis, FLAC, MP3 or Opus file"},
    // SourceCutShort: the line and the reason say how much was there
    {nullptr, "cut short", Side::Source, " is cut short"},
    // HeaderTooShort
    {nullptr, "shorter than the 8-byte header", Side::Source, " is shorter than the 8-byte header"},
    // FormatRefused
    {nullptr, "no samples, or a sample rate or channel count that cannot be used", Side::Source,
     " holds no samples, or a sample rate or channel count that cannot be used"},
    // TargetNotWritable
    {nullptr, "cannot write the target (unknown extension, a rate its format cannot take, or not writable)",
     Side::Target, " could not be written: its extension is not .wav, .ogg, .flac or .opus, or the file is not writable"},
    // Cancelled
    {nullptr, "stopped on request", Side::Target, ""},
};

// These check only the count: an enumerator added without a row fails to build, but swapped rows
// do not.
static_assert(std::size(kImageWords) == static_cast<std::size_t>(ImageOutcome::Cancelled) + 1, "a row per outcome");
static_assert(std::size(kAudioWords) == static_cast<std::size_t>(AudioOutcome::Cancelled) + 1, "a row per outcome");

const Words& wordsFor(ImageOutcome outcome)
{
    // Valid only for an outcome within the enum's range, as the index is not checked.
    return kImageWords[static_cast<int>(outcome)];
}

const Words& wordsFor(AudioOutcome outcome)
{
    return kAudioWords[static_cast<int>(outcome)];
}

const Words& wordsFor(const ConversionReport& report)
{
    // The kind decides the table, so an image request reads imageOutcome whatever audioOutcome
    // holds.
    return isImageConversion(report.request.kind) ? wordsFor(report.imageOutcome) : wordsFor(report.audioOutcome);
}

std::string fileName(const std::string& path)
{
    // Keeps only the last component, in UTF-8: "in/photos/a.png" gives "a.png".
    return fileSystemPath(path).filename().u8string();
}

// The causes that no file name can tell are said for themselves.
std::string failure(const ConversionReport& report)
{
    // Outcomes found before any converter ran have no table row, so they are worded here.
    // SourceCutShort words come from the shortfall, giving times instead of the row's fixed " is
    // cut short".
    switch (report.outcome) {
    case ConversionOutcome::NoSource: return "no source file was given";
    case ConversionOutcome::SourceMissing: return fileName(report.request.source) + " does not exist";
    case ConversionOutcome::NoTarget: return "no target file name was given";
    case ConversionOutcome::TargetFolderMissing: return "the target's folder does not exist";
    case ConversionOutcome::SourceCutShort: return fileName(report.request.source) + " is " + soundCutText(report.shortfall);
    default: break;
    }
    const Words& words = wordsFor(report);
    // For a failed Data to Image read of "in/a.dat" this gives "a.dat cannot be opened".
    return fileName(words.side == Side::Source ? report.request.source : report.request.target) + words.line;
}

std::string writtenLine(const ConversionReport& report)
{
    const WrittenFile& written = report.written;
    const std::string name = fileName(report.request.target) + ": ";
    if (isImageConversion(report.request.kind))
        return name + std::to_string(written.width) + " \u00d7 " + std::to_string(written.height) + ", " +
               byteCountText(written.bytes) + ", " + secondsText(report.seconds);
    // Samples over all channels become frames; a zero channel count gives 0 frames instead of a
    // division by zero. Example: 88200 samples over 2 channels are 44100 frames.
    const std::uint64_t frames = written.channelCount ? written.sampleCount / written.channelCount : 0;
    return name + std::to_string(written.sampleRate) + " Hz, " + std::to_string(written.channelCount) +
           (written.channelCount == 1 ? " channel, " : " channels, ") + durationText(frames, written.sampleRate);
}

}  // namespace

bool succeeded(ImageOutcome outcome)
{
    return outcome == ImageOutcome::DataWritten || outcome == ImageOutcome::ImageWritten;
}

bool succeeded(AudioOutcome outcome)
{
    return outcome == AudioOutcome::DataWritten || outcome == AudioOutcome::SoundWritten;
}

// Never null for an image outcome; only the audio rows hold null boxes.
const char* imageOutcomeText(ImageOutcome outcome)
{
    return wordsFor(outcome).box;
}

const char* imageOutcomeReason(ImageOutcome outcome)
{
    return wordsFor(outcome).reason;
}

const char* audioOutcomeReason(AudioOutcome outcome)
{
    return wordsFor(outcome).reason;
}

const char* conversionTitle(ConversionKind kind)
{
    switch (kind) {
    case ConversionKind::ImageToData: return "Image to Data";
    case ConversionKind::DataToImage: return "Data to Image";
    case ConversionKind::AudioToData: return "Audio to Data";
    case ConversionKind::DataToAudio: return "Data to Audio";
    }
    // Reached only by a kind outside the four listed, which gets an empty title.
    return "";
}

std::string resultLine(const ConversionReport& report)
{
    // Written is checked first, so a written file never gets a failed line.
    if (report.outcome == ConversionOutcome::Written)
        return writtenLine(report);
    const char* title = conversionTitle(report.request.kind);
    if (report.outcome == ConversionOutcome::Cancelled)
        return cancelledLine(title);
    return failedLine(title, failure(report));
}

std::string commandLineReason(const ConversionReport& report)
{
    // Cut short takes its times from the shortfall instead of the row's fixed reason.
    if (report.outcome == ConversionOutcome::SourceCutShort)
        return soundCutText(report.shortfall);
    const Words& words = wordsFor(report);
    // Audio rows have no box, so the reason stands alone, and is empty for the outcomes that
    // succeeded. An image row gives its box text, with the reason in brackets when there is one:
    // "Failed To Encrypt. (cannot write the target)".
    if (!words.box)
        return words.reason;
    std::string message = words.box;
    if (*words.reason)
        message += std::string(" (") + words.reason + ")";
    return message;
}

std::string soundCutText(const SoundShortfall& shortfall)
{
    // A zero sample rate gives 0.0 seconds instead of dividing by zero. Example: 61740 frames at
    // 44100 Hz give 1.4 s.
    const auto seconds = [&](std::uint64_t frames) {
        return shortfall.sampleRate ? static_cast<double>(frames) / shortfall.sampleRate : 0.0;
    };
    // snprintf stops at the buffer's size, so the text is cut, never overrun.
    char text[96];
    // A zero announced length means the file could not say its whole length, so only what is there
    // is told.
    if (shortfall.framesAnnounced > 0)
        std::snprintf(text, sizeof text, "cut short: %.1f s of %.1f s", seconds(shortfall.framesThere),
                      seconds(shortfall.framesAnnounced));
    else
        std::snprintf(text, sizeof text, "cut short: %.1f s there, the rest missing", seconds(shortfall.framesThere));
    return text;
}

std::string cancelledLine(const std::string& title)
{
    return title + ": cancelled; nothing was written";
}

std::string failedLine(const std::string& title, const std::string& why)
{
    return title + ": " + why + "; nothing was written";
}
