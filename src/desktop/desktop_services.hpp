#pragma once
// The two services the program takes from the desktop, both modal and owned by our window:
// choosing an existing file, and a message box followed by a beep of the same kind.
// One implementation file per platform; tests link a recording stand-in instead.

#include <SFML/Window/Window.hpp>

#include <string>

enum class MessageKind { Error, Information };

// The UTF-8 path of one chosen existing file, or the empty string on cancel or failure.
std::string chooseFile(sf::Window& window);

// Returns once the user has closed the box; the beep follows it.
void showMessage(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind);

// Draws, inside our window, what the desktop could not show in its own dialogs (where it has no
// dialog program, or the program failed); called once per frame, after everything else.
void drawDesktopNotices();
