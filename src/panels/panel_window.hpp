#pragma once
// What both panels share: their fixed, untitled windows and the OpenFile button's effect.

#include "app/converter_app.hpp"

#include <imgui.h>

#include <SFML/Window/Window.hpp>

// No title bar, resize, move, scrolling, collapse or saved settings: the names are only IDs.
constexpr ImGuiWindowFlags kPanelWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                               ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                               ImGuiWindowFlags_NoSavedSettings;

// Sets the next window's size and position and begins it; pair with ImGui::End.
void beginPanelWindow(const char* name, ImVec2 position, ImVec2 size);

// Lets the user choose a file and puts its path into field; cancel leaves the field as it was,
// and so does a path too long for it, which the user is told about.
void chooseFileInto(PathField& field, sf::Window& window);
