#include "window_conversions.hpp"

#include "codecs/little_endian.hpp"
#include "io/open_file.hpp"
#include "datafiles/audio_data.hpp"
#include "datafiles/outcome_text.hpp"
#include "datafiles/target_file.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const char* const kImageToData = "Image to Data";
const char* const kDataToImage = "Data to Image";
const char* const kAudioToData = "Audio to Data";
const char* const kDataToAudio = "Data to Audio";

using Clock = std::chrono::steady_clock;

std::string fileName(const std::string& path)
{
    return fileSystemPath(path).filename().u8string();
}

std::string format(const char* pattern, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string sizeText(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return format("%.1f ", value) + units[unit];
}

std::string secondsSince(Clock::time_point start)
{
    return format("in %.2f s", std::chrono::duration<double>(Clock::now() - start).count());
}

struct DataHeader {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint64_t fileBytes = 0;
};

// Both data files start with two 32-bit numbers: width and height, or rate and channel count.
std::optional<DataHeader> readDataHeader(const std::string& path)
{
    const FileHandle file = openFile(path, "rb");
    unsigned char bytes[8];
    if (!file || !readExactly(file.get(), bytes, sizeof bytes))
        return std::nullopt;
    const std::optional<std::uint64_t> length = fileLength(file.get());
    return DataHeader{getU32le(bytes), getU32le(bytes + 4), length.value_or(0)};
}

std::uint64_t fileBytes(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileSystemPath(path), error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(fileSystemPath(path), error);
}

bool folderMissing(const std::string& target)
{
    std::error_code error;
    const std::filesystem::path folder = fileSystemPath(target).parent_path();
    return !folder.empty() && !std::filesystem::is_directory(folder, error);
}

// Why a target could not be written, as far as can be told from outside.
std::string targetProblem(const std::string& target, const char* otherwise)
{
    if (target.empty())
        return "no target file name was given";
    if (folderMissing(target))
        return "the target's folder does not exist";
    return fileName(target) + " " + otherwise;
}

std::string sourceProblem(const std::string& source, const char* otherwise)
{
    if (source.empty())
        return "no source file was given";
    if (!exists(source))
        return fileName(source) + " does not exist";
    return fileName(source) + " " + otherwise;
}

std::string imageLine(const std::string& written, std::uint32_t width, std::uint32_t height,
                      Clock::time_point start)
{
    return fileName(written) + ": " + std::to_string(width) + " \u00d7 " + std::to_string(height) + ", " +
           sizeText(fileBytes(written)) + ", " + secondsSince(start);
}

std::string audioLine(const std::string& written, const DataHeader& header)
{
    const std::uint64_t frames =
        header.second > 0 ? (header.fileBytes - 8) / 2 / header.second : 0;
    const std::uint64_t seconds = header.first > 0 ? frames / header.first : 0;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return fileName(written) + ": " + std::to_string(header.first) + " Hz, " + std::to_string(header.second) +
           (header.second == 1 ? " channel, " : " channels, ") + duration;
}

// Written, though its data file can no longer be read back (replaced or removed meanwhile).
std::string writtenLine(const std::string& written)
{
    return fileName(written) + ": written";
}

std::string imageFailure(ImageOutcome outcome, const std::string& source, const std::string& target)
{
    switch (outcome) {
    case ImageOutcome::SourceNotImage: return sourceProblem(source, "is not an image file that can be read");
    case ImageOutcome::SourceTooLarge: return fileName(source) + " is too large: width x height x 4 must fit in 32 bits";
    case ImageOutcome::TargetNotWritable: return targetProblem(target, "cannot be written");
    case ImageOutcome::DataNotReadable: return sourceProblem(source, "cannot be opened");
    case ImageOutcome::HeaderTooLarge: return fileName(source) + "'s width x height x 4 does not fit in 32 bits";
    case ImageOutcome::ImageNotSaved:
        return targetProblem(target, "could not be written: its extension is not .bmp, .png, .tga, .jpg, .jpeg, .qoi, .webp, .tif or .tiff, "
                                     "the image is empty, or the file is not writable");
    default: return imageOutcomeReason(outcome);
    }
}

std::string audioFailure(AudioOutcome outcome, const std::string& source, const std::string& target)
{
    switch (outcome) {
    case AudioOutcome::SourceNotReadable: return sourceProblem(source, "cannot be read");
    case AudioOutcome::SourceNotAudio: return sourceProblem(source, "is not a WAV, Ogg Vorbis, FLAC, MP3 or Opus file");
    case AudioOutcome::HeaderTooShort: return fileName(source) + " is shorter than the 8-byte header";
    case AudioOutcome::FormatRefused:
        return fileName(source) + " holds no samples, or a sample rate or channel count that cannot be used";
    case AudioOutcome::TargetNotWritable:
        return targetProblem(target, "could not be written: its extension is not .wav, .ogg or .flac, or the file "
                                     "is not writable");
    default: return audioOutcomeReason(outcome);
    }
}

ConversionReport imageReport(const char* title, ImageOutcome outcome, const std::string& source,
                             const std::string& target, Clock::time_point start)
{
    if (outcome == ImageOutcome::Cancelled)
        return {std::nullopt, cancelledLine(title)};
    ConversionReport report{imageOutcomeBox(outcome), failedLine(title, imageFailure(outcome, source, target))};
    if (succeeded(outcome)) {
        const std::optional<DataHeader> header = readDataHeader(outcome == ImageOutcome::Encrypted ? target : source);
        report.line = header ? imageLine(target, header->first, header->second, start) : writtenLine(target);
    }
    return report;
}

ConversionReport audioReport(const char* title, AudioOutcome outcome, const std::string& source,
                             const std::string& target)
{
    if (outcome == AudioOutcome::Cancelled)
        return {std::nullopt, cancelledLine(title)};
    if (!succeeded(outcome))
        return {std::nullopt, failedLine(title, audioFailure(outcome, source, target))};
    const std::optional<DataHeader> header = readDataHeader(outcome == AudioOutcome::Encrypted ? target : source);
    return {std::nullopt, header ? audioLine(target, *header) : writtenLine(target)};
}

}  // namespace

MessageText imageOutcomeBox(ImageOutcome outcome)
{
    // "Information" is the caption of both failures to write, shown with the error icon.
    const bool sourceRefused = outcome == ImageOutcome::SourceNotImage || outcome == ImageOutcome::SourceTooLarge;
    const char* caption = succeeded(outcome) ? "Info" : sourceRefused ? "Error" : "Information";
    return {imageOutcomeText(outcome), caption, succeeded(outcome) ? MessageKind::Information : MessageKind::Error};
}

std::string cancelledLine(const std::string& title)
{
    return title + ": cancelled; nothing was written";
}

std::string failedLine(const std::string& title, const std::string& why)
{
    return title + ": " + why + "; nothing was written";
}

ConversionReport convertImageToData(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    const Clock::time_point start = Clock::now();
    return imageReport(kImageToData, imageFileToData(source, target, &progress), source, target, start);
}

ConversionReport convertDataToImage(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    const Clock::time_point start = Clock::now();
    return imageReport(kDataToImage, dataToImageFile(source, target, &progress), source, target, start);
}

// Audio conversions show no box, whatever their outcome: the line is all they say.
ConversionReport convertAudioToData(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    SoundShortfall shortfall;
    const AudioOutcome outcome = audioFileToDataWithShortfall(source, target, &progress, shortfall);
    if (outcome == AudioOutcome::SourceCutShort)
        return {std::nullopt, failedLine(kAudioToData, fileName(source) + " is " + soundCutText(shortfall))};
    return audioReport(kAudioToData, outcome, source, target);
}

ConversionReport convertDataToAudio(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    return audioReport(kDataToAudio, dataToAudioFile(source, target, &progress), source, target);
}
