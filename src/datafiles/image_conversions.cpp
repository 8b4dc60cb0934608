/*
 * Turns an image conversion's outcome into a message box's text, caption and icon. Runs either
 * conversion from the window, with no progress and default options, and shows its result.
 */
#include "image_conversions.hpp"

#include "outcome_text.hpp"

OutcomeBox imageOutcomeBox(ImageOutcome outcome)
{
    // "Information" is the caption of both failures to write, shown with the error icon.
    const bool sourceRefused = outcome == ImageOutcome::SourceNotImage || outcome == ImageOutcome::SourceTooLarge;
    // Success takes "Info" and a refused source "Error", while any other failure takes
    // "Information". The icon is Information only on success.
    const char* caption = succeeded(outcome) ? "Info" : sourceRefused ? "Error" : "Information";
    return {imageOutcomeText(outcome), caption, succeeded(outcome) ? MessageKind::Information : MessageKind::Error};
}

void showImageOutcome(sf::Window& window, ImageOutcome outcome)
{
    const OutcomeBox box = imageOutcomeBox(outcome);
    showMessage(window, box.text, box.caption, box.kind);
}

void convertImageToData(const std::string& source, const std::string& target, sf::Window& window)
{
    showImageOutcome(window, imageFileToData(source, target));
}

void convertDataToImage(const std::string& source, const std::string& target, sf::Window& window)
{
    showImageOutcome(window, dataToImageFile(source, target));
}
