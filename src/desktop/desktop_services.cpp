/*
 * Thin forms that keep only what the caller needs: a path only when a file was chosen.
 */
#include "desktop_services.hpp"

std::string chooseFile(sf::Window& window)
{
    const DialogResult result = runFileChooser(window);
    return result.status == DialogStatus::Done ? result.path : std::string();
}

void showMessage(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind)
{
    runMessageBox(window, text, caption, kind);
}
