#include "image_conversions.hpp"

#include "desktop/desktop_services.hpp"
#include "outcome_text.hpp"

void showImageOutcome(sf::Window& window, ImageOutcome outcome)
{
    // "Information" is the caption of both failures to write, shown with the error icon.
    const bool sourceRefused = outcome == ImageOutcome::SourceNotImage || outcome == ImageOutcome::SourceTooLarge;
    const char* caption = succeeded(outcome) ? "Info" : sourceRefused ? "Error" : "Information";
    showMessage(window, imageOutcomeText(outcome), caption,
                succeeded(outcome) ? MessageKind::Information : MessageKind::Error);
}

void convertImageToData(const std::string& source, const std::string& target, sf::Window& window)
{
    showImageOutcome(window, imageFileToData(source, target));
}

void convertDataToImage(const std::string& source, const std::string& target, sf::Window& window)
{
    showImageOutcome(window, dataToImageFile(source, target));
}
