#pragma once
// What both panels share: four fixed, untitled windows stacked in the same places. Only their
// names, labels and fields differ.

#include "panel_keyboard.hpp"
#include "path_field.hpp"

#include <imgui.h>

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
    PanelKeyboard& keyboard;
};

extern const PanelText kEncryptPanelText;
extern const PanelText kDecryptPanelText;

// What the panel's two buttons do; each is called inside its button's window when it is pressed.
struct PanelActions {
    std::function<void()> openFile;
    std::function<void()> run;
};

void drawPanel(const PanelText& text, PanelFields fields, const PanelActions& actions);
