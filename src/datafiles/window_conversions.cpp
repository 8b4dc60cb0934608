/*
 * Turns conversion outcomes into what the window shows. Image conversions give a message box whose
 * text, caption and icon follow from the outcome. A cancelled image conversion and every audio
 * conversion give an empty report.
 */
#include "window_conversions.hpp"

#include "audio_data.hpp"
#include "outcome_text.hpp"

namespace {

ConversionReport imageReport(ImageOutcome outcome)
{
    // The user who cancelled gets no box.
    if (outcome == ImageOutcome::Cancelled)
        return {};
    return {imageOutcomeBox(outcome)};
}

}  // namespace

MessageText imageOutcomeBox(ImageOutcome outcome)
{
    // "Information" is the caption of both failures to write, shown with the error icon.
    const bool sourceRefused = outcome == ImageOutcome::SourceNotImage || outcome == ImageOutcome::SourceTooLarge;
    // For example, SourceTooLarge gives "Error" and a success gives "Info"; any other failure
    // gives "Information" with the error icon.
    const char* caption = succeeded(outcome) ? "Info" : sourceRefused ? "Error" : "Information";
    return {imageOutcomeText(outcome), caption, succeeded(outcome) ? MessageKind::Information : MessageKind::Error};
}

ConversionReport convertImageToData(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    return imageReport(imageFileToData(source, target, &progress));
}

ConversionReport convertDataToImage(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    return imageReport(dataToImageFile(source, target, &progress));
}

// Audio conversions show nothing, whatever their outcome.
ConversionReport convertAudioToData(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    // The outcome is dropped.
    audioFileToData(source, target, &progress);
    return {};
}

ConversionReport convertDataToAudio(const std::string& source, const std::string& target, ConversionProgress& progress)
{
    dataToAudioFile(source, target, &progress);
    return {};
}
