#pragma once
// The two services the program takes from the desktop, both modal and owned by our window:
// choosing an existing file, and a message box followed by a beep of the same kind. Each says
// what happened as a value and draws nothing: what our window shows about a failure is the
// caller's. One implementation file per platform; tests link a recording stand-in instead.

#include <SFML/Window/Window.hpp>

#include <string>

enum class MessageKind { Error, Information };

enum class DialogStatus {
    Done,         // a file was chosen, or the box was shown and closed
    Cancelled,    // the file chooser was closed without a choice
    Failed,       // the dialog was started but could not be shown
    Unavailable,  // the desktop has no dialog to start
};

struct DialogResult {
    DialogStatus status = DialogStatus::Unavailable;
    std::string path;  // Done, file chooser: the chosen file's UTF-8 path
    std::string why;   // Failed or Unavailable: why, in words for the user

    // A modal dialog held up the calling frame: the input our window got meanwhile is stale.
    bool dialogRan() const { return status != DialogStatus::Unavailable; }
};

// Lets the user choose one existing file ("All Files").
DialogResult runFileChooser(sf::Window& window);

// Returns once the user has closed the box; the beep follows it.
DialogResult runMessageBox(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind);

// The beep of a message box of this kind, for boxes our window draws itself.
void playMessageBeep(MessageKind kind);

// The forms without the why: the chosen path, or the empty string on cancel or failure.
std::string chooseFile(sf::Window& window);
void showMessage(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind);
