#include "image_conversions.hpp"

#include "desktop/desktop_services.hpp"

void showImageOutcome(sf::Window& window, ImageOutcome outcome)
{
    switch (outcome) {
    case ImageOutcome::Encrypted:
        showMessage(window, "Successfully Encrypted!!", "Info", MessageKind::Information);
        break;
    case ImageOutcome::SourceNotImage:
        showMessage(window, "File Not Exist (or) File Type is Not Supported as Image File Type!!", "Error",
                    MessageKind::Error);
        break;
    case ImageOutcome::TargetNotWritable:
        showMessage(window, "Failed To Encrypt.", "Information", MessageKind::Error);
        break;
    case ImageOutcome::Decrypted:
        showMessage(window, "Successfully Decrypted!!", "Info", MessageKind::Information);
        break;
    case ImageOutcome::DataNotReadable:
    case ImageOutcome::HeaderTooLarge:
    case ImageOutcome::ImageNotSaved:
        showMessage(window, "Failed To Decrypt..", "Information", MessageKind::Error);
        break;
    }
}

void convertImageToData(const std::string& source, const std::string& target, sf::Window& window)
{
    showImageOutcome(window, imageFileToData(source, target));
}

void convertDataToImage(const std::string& source, const std::string& target, sf::Window& window)
{
    showImageOutcome(window, dataToImageFile(source, target));
}
