#pragma once
// The window's image conversions: each runs the conversion and shows its outcome in one box.

#include "image_data.hpp"

#include "desktop/desktop_services.hpp"

#include <SFML/Window/Window.hpp>

#include <string>

void convertImageToData(const std::string& source, const std::string& target, sf::Window& window);
void convertDataToImage(const std::string& source, const std::string& target, sf::Window& window);

struct OutcomeBox {
    const char* text;
    const char* caption;
    MessageKind kind;
};

// The one place an outcome becomes a message box.
OutcomeBox imageOutcomeBox(ImageOutcome outcome);
void showImageOutcome(sf::Window& window, ImageOutcome outcome);
