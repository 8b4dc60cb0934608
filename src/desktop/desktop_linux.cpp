#include "desktop_services.hpp"

#include "dialog_choice_linux.hpp"
#include "dialog_process_linux.hpp"
#include "imgui_sfml/imgui_sfml.hpp"

#include <SFML/Window/Event.hpp>

#include <canberra.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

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

// What the desktop could not show, shown inside our window until the user presses OK: a person
// who started us from a menu sees no standard error.
struct Notice {
    std::string caption;
    std::string text;
    std::string why;
    MessageKind kind;
};

std::deque<Notice>& notices()
{
    static std::deque<Notice> queue;
    return queue;
}

const char* const kNoDialogProgram =
    "The desktop's dialogs could not be shown: neither zenity nor kdialog could be started.\n"
    "Install zenity (or kdialog on KDE) from your system's packages, for example:\n"
    "    sudo apt install zenity";

void noticeInWindow(const std::string& caption, const std::string& text, const std::string& why, MessageKind kind)
{
    notices().push_back({caption, text, why, kind});
}

// One run of the picked dialog program, attached to our window.
struct DesktopDialog {
    DialogProgram program;
    DialogRun run;
    DialogOutcome outcome;

    bool started() const { return program != DialogProgram::None && run.startError == 0; }
};

DesktopDialog runDesktopDialog(sf::Window& window, DialogRequest request,
                               const std::function<std::vector<std::string>(DialogProgram, unsigned long)>& arguments)
{
    DesktopDialog dialog{dialogProgram(), {}, DialogOutcome::Failed};
    if (dialog.program != DialogProgram::None) {
        dialog.run = runDialog(arguments(dialog.program, window.getSystemHandle()));
        dialog.outcome = dialogOutcome(dialog.program, request, dialog.run.exitCode, dialog.run.output);
        dropInputDuringDialog(window);
    }
    return dialog;
}

// Why a dialog program that was started showed nothing, for standard error and the notice.
std::string howItFailed(const DesktopDialog& dialog)
{
    const std::string name = programName(dialog.program);
    if (dialog.run.signal != 0)
        return name + " was ended by signal " + std::to_string(dialog.run.signal) + " (" +
               strsignal(dialog.run.signal) + ")";
    return name + " exited with status " + std::to_string(dialog.run.exitCode);
}

std::string failedDialogNotice(const DesktopDialog& dialog)
{
    return "The desktop's dialog could not be shown: " + howItFailed(dialog) + ".\n"
           "What it wrote to standard error may tell why.";
}

}  // namespace

std::string chooseFile(sf::Window& window)
{
    std::error_code error;
    const std::string startFolder = std::filesystem::current_path(error).string();
    const DesktopDialog dialog = runDesktopDialog(window, DialogRequest::FileChooser,
                                                  [&](DialogProgram program, unsigned long windowId) {
                                                      return fileChooserArguments(program, windowId, startFolder);
                                                  });
    if (!dialog.started()) {
        noticeInWindow("OpenFile", "There is no file chooser; type the path into the field instead.", kNoDialogProgram,
                       MessageKind::Error);
        return {};
    }
    if (dialog.outcome == DialogOutcome::Failed) {
        std::fprintf(stderr, "%s: the file chooser could not be shown\n", howItFailed(dialog).c_str());
        noticeInWindow("OpenFile", "The file chooser could not be shown; type the path into the field instead.",
                       failedDialogNotice(dialog), MessageKind::Error);
        return {};
    }
    if (dialog.outcome != DialogOutcome::Accepted)
        return {};
    std::string path = dialogAnswer(dialog.program, dialog.run.output);
    if (!path.empty() && path.back() == '\n')
        path.pop_back();
    // The dialogs also return a name typed into their location bar that names no file.
    if (path.empty() || !std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error))
        return {};
    return path;
}

void showMessage(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind)
{
    const DesktopDialog dialog = runDesktopDialog(window, DialogRequest::Message,
                                                  [&](DialogProgram program, unsigned long windowId) {
                                                      return messageArguments(program, windowId, text, caption, kind);
                                                  });
    if (dialog.started() && dialog.outcome != DialogOutcome::Failed) {
        beep(kind);
        return;
    }
    // The outcome of a conversion must reach the user somehow: on standard error, and in our window.
    if (dialog.program == DialogProgram::None)
        std::fprintf(stderr, "no dialog program (zenity or kdialog) found: cannot show \"%s: %s\"\n", caption.c_str(),
                     text.c_str());
    else if (!dialog.started())
        std::fprintf(stderr, "cannot start %s (%s): cannot show \"%s: %s\"\n", programName(dialog.program),
                     std::strerror(dialog.run.startError), caption.c_str(), text.c_str());
    else
        std::fprintf(stderr, "%s: cannot show \"%s: %s\"\n", howItFailed(dialog).c_str(), caption.c_str(),
                     text.c_str());
    noticeInWindow(caption, text, dialog.started() ? failedDialogNotice(dialog) : kNoDialogProgram, kind);
}

void drawDesktopNotices()
{
    if (notices().empty())
        return;
    const Notice& notice = notices().front();
    // The ### part keeps one popup identity whatever the caption.
    const std::string title = notice.caption + "###desktop-notice";
    if (!ImGui::IsPopupOpen(title.c_str()))
        ImGui::OpenPopup(title.c_str());
    const ImVec2 centre(ImGui::GetIO().DisplaySize.x / 2, ImGui::GetIO().DisplaySize.y / 2);
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(1.0f);
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove))
        return;
    ImGui::TextUnformatted(notice.text.c_str());
    ImGui::Separator();
    ImGui::TextUnformatted(notice.why.c_str());
    // Return closes it too, as it closes the desktop's own boxes.
    const bool returnPressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    if (ImGui::Button("OK", ImVec2(120, 0)) || returnPressed) {
        const MessageKind kind = notice.kind;
        notices().pop_front();
        ImGui::CloseCurrentPopup();
        beep(kind);
    }
    ImGui::EndPopup();
}
