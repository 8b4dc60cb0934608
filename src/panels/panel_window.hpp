#pragma once
// What both panels share: four fixed, untitled windows stacked in the same places, and the
// OpenFile button's effect. Only their names, labels and fields differ.

#include "path_field.hpp"

#include <imgui.h>

#include <SFML/Window/Window.hpp>

#include <functional>

// No title bar, resize, move, scrolling, collapse or saved settings: the names are only IDs.
constexpr ImGuiWindowFlags kPanelWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                               ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                               ImGuiWindowFlags_NoSavedSettings;

struct PanelText {
    const char* sourceWindow;
    const char* sourceHeading;
    const char* targetWindow;
    const char* targetHeading;
    const char* modes[2];
    const char* buttonWindow;
    const char* button;
};

struct PanelFields {
    PathField& source;
    PathField& target;
    int& mode;
};

extern const PanelText kEncryptPanelText;
extern const PanelText kDecryptPanelText;

// Draws the panel's four windows; run is called inside the button's window when it is pressed.
void drawPanel(const PanelText& text, PanelFields fields, sf::Window& window, const std::function<void()>& run);

// Lets the user choose a file and puts its path into field; cancel leaves the field as it was,
// and so does a path too long for it, which the user is told about.
void chooseFileInto(PathField& field, sf::Window& window);
