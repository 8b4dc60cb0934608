/*
 * Shapes runConversion's report into what the window shows: every conversion gets a result line,
 * and image conversions that were not cancelled also get a message box. The four fixed entry
 * points go through run with no image options, and convertImageWith passes the caller's options.
 * applicableOptions, anyOption and optionsLine filter and describe those options.
 */
#include "window_conversions.hpp"

#include "datafiles/outcome_text.hpp"

#include <string>

namespace {

// The request's options are the empty {} default, so these four conversions never apply a chosen
// image option.
WindowReport run(ConversionKind kind, const std::string& source, const std::string& target,
                 ConversionProgress& progress)
{
    return windowReport(runConversion({kind, source, target, {}}, &progress));
}

}  // namespace

WindowReport convertImageWith(ConversionKind kind, const ImageDataOptions& options, const std::string& source,
                              const std::string& target, ConversionProgress& progress)
{
    return windowReport(runConversion({kind, source, target, options}, &progress));
}

// Starts from default options and copies only what this direction takes; effort is never copied,
// so it stays at its default. For example, Encrypt with flipY, premultiply and unpremultiply
// chosen carries flipY and premultiply only.
ImageDataOptions applicableOptions(bool encrypt, const std::string& target, const ImageDataOptions& chosen)
{
    ImageDataOptions options;
    options.flipY = chosen.flipY;
    if (encrypt) {
        options.premultiply = chosen.premultiply;
        return options;
    }
    options.unpremultiply = chosen.unpremultiply;
    // A quality is carried only when the target's format is written at one; otherwise it stays at
    // the default.
    if (imageTargetTakesQuality(target))
        options.quality = chosen.quality;
    return options;
}

bool anyOption(const ImageDataOptions& options)
{
    // Each of the five fields is compared against a default-constructed value, so a single changed
    // field is enough to return true.
    const ImageDataOptions none;
    return options.flipY != none.flipY || options.premultiply != none.premultiply ||
           options.unpremultiply != none.unpremultiply || options.quality != none.quality ||
           options.effort != none.effort;
}

std::string optionsLine(const ImageDataOptions& options)
{
    std::string line;
    // The first option added gets the "Options: " prefix and each later one ", ", so flipY with
    // unpremultiply gives "Options: flip rows, unpremultiply".
    const auto add = [&line](const std::string& option) { line += (line.empty() ? "Options: " : ", ") + option; };
    if (options.flipY)
        add("flip rows");
    if (options.premultiply)
        add("premultiply");
    if (options.unpremultiply)
        add("unpremultiply");
    // Quality is listed only when it differs from the default.
    if (options.quality != ImageDataOptions{}.quality)
        add("quality " + std::to_string(options.quality));
    return line;
}

MessageText imageOutcomeBox(ImageOutcome outcome)
{
    // "Information" is the caption of both failures to write, shown with the error icon.
    const bool sourceRefused = outcome == ImageOutcome::SourceNotImage || outcome == ImageOutcome::SourceTooLarge;
    // Success shows "Info", a refused source (not an image, or too large) shows "Error", and any
    // other failure shows "Information"; the icon depends only on success.
    const char* caption = succeeded(outcome) ? "Info" : sourceRefused ? "Error" : "Information";
    return {imageOutcomeText(outcome), caption, succeeded(outcome) ? MessageKind::Information : MessageKind::Error};
}

// Audio conversions show no box, whatever their outcome: the line is all they say.
WindowReport windowReport(const ConversionReport& report)
{
    WindowReport shown{std::nullopt, resultLine(report)};
    // A cancelled image conversion gets no box, so only its line is shown.
    if (isImageConversion(report.request.kind) && report.outcome != ConversionOutcome::Cancelled)
        shown.box = imageOutcomeBox(report.imageOutcome);
    return shown;
}

WindowReport convertImageToData(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    return run(ConversionKind::ImageToData, source, target, progress);
}

WindowReport convertDataToImage(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    return run(ConversionKind::DataToImage, source, target, progress);
}

WindowReport convertAudioToData(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    return run(ConversionKind::AudioToData, source, target, progress);
}

WindowReport convertDataToAudio(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    return run(ConversionKind::DataToAudio, source, target, progress);
}
