#include "window_conversions.hpp"

#include "datafiles/outcome_text.hpp"

namespace {

WindowReport run(ConversionKind kind, const std::string& source, const std::string& target,
                 ConversionProgress& progress)
{
    return windowReport(runConversion({kind, source, target, {}}, &progress));
}

}  // namespace

MessageText imageOutcomeBox(ImageOutcome outcome)
{
    // "Information" is the caption of both failures to write, shown with the error icon.
    const bool sourceRefused = outcome == ImageOutcome::SourceNotImage || outcome == ImageOutcome::SourceTooLarge;
    const char* caption = succeeded(outcome) ? "Info" : sourceRefused ? "Error" : "Information";
    return {imageOutcomeText(outcome), caption, succeeded(outcome) ? MessageKind::Information : MessageKind::Error};
}

// Audio conversions show no box, whatever their outcome: the line is all they say.
WindowReport windowReport(const ConversionReport& report)
{
    WindowReport shown{std::nullopt, resultLine(report)};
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
