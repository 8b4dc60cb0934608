/*
 * Runs one conversion of the requested kind and turns the conversion's own outcome into one
 * ConversionOutcome, probing the file system and the errno a failed write left. runConversion
 * clears errno before the call and reads it right after, so isDiskFull and isRefused see the
 * failing write's error. sourceCause and targetCause narrow a failing side to a cause by checks in
 * a fixed order and fall back to the outcome they are given. The report also carries what was
 * written, cleared unless the conversion succeeded, and the elapsed seconds.
 */
#include "conversion_report.hpp"

#include "codecs/image/image_encoder.hpp"
#include "decode_split.hpp"
#include "io/open_file.hpp"
#include "outcome_text.hpp"
#include "sound_format_table.hpp"
#include "target_file.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

using Outcome = ConversionOutcome;

// With the error_code overload a path that cannot be examined counts as missing instead of
// throwing.
bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(fileSystemPath(path), error);
}

// A bare file name has an empty parent, meaning the current folder, which counts as present; a
// parent that is a file counts as missing.
bool folderMissing(const std::string& target)
{
    std::error_code error;
    const std::filesystem::path folder = fileSystemPath(target).parent_path();
    return !folder.empty() && !std::filesystem::is_directory(folder, error);
}

// A write that failed for want of room: the disk, the user's quota, or the process's file size limit.
bool isDiskFull(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC || error == EFBIG;
}

// A file that may not be made there: a read-only folder or file system, or no permission.
bool isRefused(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The conversions say which side failed; which cause it was on that side is told apart here.
Outcome sourceCause(const std::string& source, Outcome otherwise)
{
    // The checks go from the plainest cause to the subtlest; a source that exists and opens keeps
    // the caller's outcome, such as SourceUnsupported.
    if (source.empty())
        return Outcome::NoSource;
    if (!exists(source))
        return Outcome::SourceMissing;
    if (!openFile(source, "rb"))
        return Outcome::SourceUnreadable;
    return otherwise;
}

// Order decides which cause wins: a missing folder or a full disk is reported before an unknown
// extension, so a target with no writer on a full disk reports DiskFull. Refusal is taken from
// errno or from probing the target.
Outcome targetCause(const ConversionRequest& request, int writeError, bool hasWriter, Outcome otherwise)
{
    if (request.target.empty())
        return Outcome::NoTarget;
    if (folderMissing(request.target))
        return Outcome::TargetFolderMissing;
    if (isDiskFull(writeError))
        return Outcome::DiskFull;
    if (!hasWriter)
        return Outcome::TargetTypeUnknown;
    if (isRefused(writeError) || !targetIsWritable(request.target))
        return Outcome::TargetNotCreatable;
    return otherwise;
}

// Data to Image refuses a data file too short for its header, and a size its encoder cannot take,
// with the same outcome as a failed write.
Outcome imageNotSavedCause(const ConversionRequest& request, int writeError)
{
    // `encoder` may be null, but then targetCause returns NoTarget, TargetFolderMissing, DiskFull
    // or TargetTypeUnknown, each of which returns below, so the dereference further down only
    // happens with an encoder.
    const ImageEncoder* encoder = encoderForExtension(extensionAsSfmlSeesIt(request.target));
    const Outcome cause = targetCause(request, writeError, encoder != nullptr, Outcome::WriteFailed);
    // Only the generic write failures lead on to the source, whose header may explain them.
    if (cause != Outcome::WriteFailed && cause != Outcome::TargetNotCreatable)
        return cause;
    const FileHandle in = openFile(request.source, "rb");
    unsigned char header[OK_DATA_HEADER_BYTES];
    ok_data_image image{};
    if (!in)
        return Outcome::SourceUnreadable;
    // Fewer bytes than the header gives DataTooShort, whatever the write error was.
    if (!readExactly(in.get(), header, sizeof header))
        return Outcome::DataTooShort;
    // An unparsable header or a size the encoder will not take is reported as the target refusing
    // the image.
    if (ok_data_image_header(header, &image) != OK_DATA_OK || !encoder->takes(image.width, image.height))
        return Outcome::TargetRefused;
    return cause;
}

// Cancelled, and any value the switch does not list, falls through to the return after it.
Outcome imageCause(const ConversionRequest& request, ImageOutcome outcome, int writeError)
{
    switch (outcome) {
    case ImageOutcome::DataWritten:
    case ImageOutcome::ImageWritten: return Outcome::Written;
    case ImageOutcome::SourceNotImage: return sourceCause(request.source, Outcome::SourceUnsupported);
    case ImageOutcome::SourceTooLarge: return Outcome::SourceTooLarge;
    // The writer is taken as present, so TargetTypeUnknown is never chosen for this outcome.
    case ImageOutcome::TargetNotWritable: return targetCause(request, writeError, true, Outcome::WriteFailed);
    case ImageOutcome::DataNotReadable: return sourceCause(request.source, Outcome::SourceUnreadable);
    case ImageOutcome::HeaderTooLarge: return Outcome::DataTooLarge;
    case ImageOutcome::ImageNotSaved: return imageNotSavedCause(request, writeError);
    case ImageOutcome::Cancelled: break;
    }
    return Outcome::Cancelled;
}

Outcome audioCause(const ConversionRequest& request, AudioOutcome outcome, int writeError)
{
    // Writing a data file needs no writer chosen by extension, so for Audio to Data the writer
    // always counts as present.
    const bool toData = request.kind == ConversionKind::AudioToData;
    switch (outcome) {
    case AudioOutcome::DataWritten:
    case AudioOutcome::SoundWritten: return Outcome::Written;
    case AudioOutcome::SourceNotReadable: return sourceCause(request.source, Outcome::SourceUnreadable);
    case AudioOutcome::SourceNotAudio: return sourceCause(request.source, Outcome::SourceUnsupported);
    case AudioOutcome::SourceCutShort: return Outcome::SourceCutShort;
    case AudioOutcome::HeaderTooShort: return Outcome::DataTooShort;
    case AudioOutcome::FormatRefused: return Outcome::FormatRefused;
    case AudioOutcome::TargetNotWritable:
        // For Data to Audio, a target whose extension soundFormatWrittenAs does not know can end
        // as TargetTypeUnknown.
        return targetCause(request, writeError, toData || soundFormatWrittenAs(request.target), Outcome::WriteFailed);
    case AudioOutcome::Cancelled: break;
    }
    return Outcome::Cancelled;
}

}  // namespace

bool isImageConversion(ConversionKind kind)
{
    return kind == ConversionKind::ImageToData || kind == ConversionKind::DataToImage;
}

bool succeeded(const ConversionReport& report)
{
    return report.outcome == Outcome::Written;
}

// Dispatches by kind, each conversion filling its own outcome and the written file, then derives
// the single outcome from them.
ConversionReport runConversion(const ConversionRequest& request, ConversionProgress* progress)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ConversionReport report;
    report.request = request;
    const std::string& source = request.source;
    const std::string& target = request.target;
    // What a failed write left in errno tells a full disk from the other failures.
    errno = 0;
    switch (request.kind) {
    case ConversionKind::ImageToData:
        report.imageOutcome = imageFileToDataWith(request.imageOptions, source, target, progress, &report.written);
        break;
    case ConversionKind::DataToImage:
        report.imageOutcome = dataToImageFileWith(request.imageOptions, source, target, progress, &report.written);
        break;
    case ConversionKind::AudioToData:
        report.audioOutcome = audioFileToData(source, target, progress, defaultDecodeSplit(), &report.written,
                                             &report.shortfall);
        break;
    case ConversionKind::DataToAudio:
        report.audioOutcome = dataToAudioFile(source, target, progress, defaultDecodeSplit(), &report.written);
        break;
    }
    // Read straight after the conversion, before the cause probes, which make their own system
    // calls and may change errno.
    const int writeError = errno;
    report.outcome = isImageConversion(request.kind) ? imageCause(request, report.imageOutcome, writeError)
                                                     : audioCause(request, report.audioOutcome, writeError);
    // Cleared so a failed conversion never reports a file it did not put in place.
    if (report.outcome != Outcome::Written)
        report.written = WrittenFile{};
    // The time also covers working out the cause.
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return report;
}
