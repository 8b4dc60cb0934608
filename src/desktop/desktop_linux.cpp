#include "desktop_services.hpp"

#include "dialog_process_linux.hpp"
#include "imgui_sfml/imgui_sfml.hpp"

#include <SFML/Window/Event.hpp>

#include <canberra.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// zenity attaches its window to ours when given our X11 window id in decimal.
std::string attachArgument(sf::Window& window)
{
    return "--attach=" + std::to_string(window.getSystemHandle());
}

// On Linux "*" is the All Files pattern: unlike "*.*" it also matches names without a dot.
std::vector<std::string> fileChooserArguments(sf::Window& window)
{
    return {"zenity", "--file-selection", "--file-filter=All Files | *", attachArgument(window)};
}

std::vector<std::string> messageArguments(sf::Window& window, const std::string& text, const std::string& caption,
                                          MessageKind kind)
{
    return {"zenity", kind == MessageKind::Error ? "--error" : "--info", "--title=" + caption, "--text=" + text,
            "--no-markup", attachArgument(window)};
}

// Keys and clicks that reached our window while the dialog was open are stale by now; without
// this a key held when the dialog opened would stay held in ImGui.
void dropInputDuringDialog(sf::Window& window)
{
    sf::Event event;
    while (window.pollEvent(event)) {
    }
    ImGui::SFML::ReleaseInput();
}

// The desktop's own event sound, played in the background; no sound device means no beep.
void beep(MessageKind kind)
{
    static ca_context* const context = [] {
        ca_context* created = nullptr;
        return ca_context_create(&created) == CA_SUCCESS ? created : nullptr;
    }();
    if (context == nullptr)
        return;
    const char* eventId = kind == MessageKind::Error ? "dialog-error" : "dialog-information";
    ca_context_play(context, 0, CA_PROP_EVENT_ID, eventId, static_cast<const char*>(nullptr));
}

}  // namespace

std::string chooseFile(sf::Window& window)
{
    DialogRun run = runDialog(fileChooserArguments(window));
    dropInputDuringDialog(window);
    if (run.startError != 0 || run.exitCode != 0)
        return {};
    if (!run.output.empty() && run.output.back() == '\n')
        run.output.pop_back();
    // zenity also returns a name typed into its location bar that names no file.
    std::error_code error;
    if (run.output.empty() || !std::filesystem::exists(run.output, error) ||
        std::filesystem::is_directory(run.output, error))
        return {};
    return run.output;
}

void showMessage(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind)
{
    const std::vector<std::string> arguments = messageArguments(window, text, caption, kind);
    const DialogRun run = runDialog(arguments);
    dropInputDuringDialog(window);
    // The outcome of a conversion must reach the user somehow.
    if (run.startError != 0)
        std::fprintf(stderr, "cannot start %s (%s): cannot show \"%s: %s\"\n", arguments[0].c_str(),
                     std::strerror(run.startError), caption.c_str(), text.c_str());
    beep(kind);
}
