/*
 * Provides the desktop services on Linux by running zenity or kdialog as a child program.
 * runDesktopDialog picks the program, builds its arguments around our window's id so the dialog is
 * attached to it, runs it and classifies its exit. The file chooser and the message box turn that
 * into a DialogResult. They set Unavailable when no program could be started and Failed when one
 * ran but showed nothing. Beeps go through libcanberra, with one context kept for the run.
 */
#include "desktop_services.hpp"

#include "dialog_choice_linux.hpp"
#include "dialog_process_linux.hpp"

#include <canberra.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The why of an Unavailable result: no program found, or the picked one could not be started.
const char* const kNoDialogProgram =
    "The desktop's dialogs could not be shown: neither zenity nor kdialog could be started.\n"
    "Install zenity (or kdialog on KDE) from your system's packages, for example:\n"
    "    sudo apt install zenity";

// One run of the picked dialog program, attached to our window.
struct DesktopDialog {
    DialogProgram program;
    DialogRun run;
    DialogOutcome outcome;

    // A missing program reported as exit status 127 also counts as not started, since runDialog
    // turns that into ENOENT.
    bool started() const { return program != DialogProgram::None && run.startError == 0; }
};

DesktopDialog runDesktopDialog(sf::Window& window, DialogRequest request,
                               const std::function<std::vector<std::string>(DialogProgram, unsigned long)>& arguments)
{
    // The outcome starts as Failed, so with no program picked the dialog reads as failed without a
    // run.
    DesktopDialog dialog{dialogProgram(), {}, DialogOutcome::Failed};
    if (dialog.program != DialogProgram::None) {
        // The callback gets the picked program so it can build that program's form; the window
        // handle goes in for the attach option.
        dialog.run = runDialog(arguments(dialog.program, window.getSystemHandle()));
        dialog.outcome = dialogOutcome(dialog.program, request, dialog.run.exitCode, dialog.run.output);
    }
    return dialog;
}

// Why a dialog program that was started showed nothing, for standard error and the user.
std::string howItFailed(const DesktopDialog& dialog)
{
    const std::string name = programName(dialog.program);
    // A dialog ended by a signal is described by the signal rather than by an exit status.
    if (dialog.run.signal != 0)
        return name + " was ended by signal " + std::to_string(dialog.run.signal) + " (" +
               strsignal(dialog.run.signal) + ")";
    return name + " exited with status " + std::to_string(dialog.run.exitCode);
}

// A program that could not be started counts as none: the user has to install one either way.
DialogResult failure(const DesktopDialog& dialog)
{
    if (!dialog.started())
        return {DialogStatus::Unavailable, {}, kNoDialogProgram};
    return {DialogStatus::Failed, {},
            "The desktop's dialog could not be shown: " + howItFailed(dialog) + ".\n"
            "What it wrote to standard error may tell why."};
}

}  // namespace

DialogResult runFileChooser(sf::Window& window)
{
    std::error_code error;
    // On error the start folder is empty, which is passed on as it is.
    const std::string startFolder = std::filesystem::current_path(error).string();
    const DesktopDialog dialog = runDesktopDialog(window, DialogRequest::FileChooser,
                                                  [&](DialogProgram program, unsigned long windowId) {
                                                      return fileChooserArguments(program, windowId, startFolder);
                                                  });
    // Not started gives Unavailable and the install hint, not a failure of the dialog.
    if (!dialog.started())
        return failure(dialog);
    if (dialog.outcome == DialogOutcome::Failed) {
        std::fprintf(stderr, "%s: the file chooser could not be shown\n", howItFailed(dialog).c_str());
        return failure(dialog);
    }
    const DialogResult cancelled{DialogStatus::Cancelled, {}, {}};
    // A dismissed dialog counts as a cancel.
    if (dialog.outcome != DialogOutcome::Accepted)
        return cancelled;
    // dialogAnswer drops kdialog's window id line, and the trailing newline goes next: "winId:
    // 7\n/tmp/a.wav\n" gives "/tmp/a.wav".
    std::string path = dialogAnswer(dialog.program, dialog.run.output);
    if (!path.empty() && path.back() == '\n')
        path.pop_back();
    // The dialogs also return a name typed into their location bar that names no file.
    if (path.empty() || !std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error))
        return cancelled;
    return {DialogStatus::Done, path, {}};
}

DialogResult runMessageBox(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind)
{
    const DesktopDialog dialog = runDesktopDialog(window, DialogRequest::Message,
                                                  [&](DialogProgram program, unsigned long windowId) {
                                                      return messageArguments(program, windowId, text, caption, kind);
                                                  });
    // The beep follows only a box that was shown and closed.
    if (dialog.started() && dialog.outcome != DialogOutcome::Failed) {
        playMessageBeep(kind);
        return {DialogStatus::Done, {}, {}};
    }
    // The outcome of a conversion must reach the user somehow: standard error is one way.
    if (dialog.program == DialogProgram::None)
        std::fprintf(stderr, "no dialog program (zenity or kdialog) found: cannot show \"%s: %s\"\n", caption.c_str(),
                     text.c_str());
    else if (!dialog.started())
        std::fprintf(stderr, "cannot start %s (%s): cannot show \"%s: %s\"\n", programName(dialog.program),
                     std::strerror(dialog.run.startError), caption.c_str(), text.c_str());
    else
        std::fprintf(stderr, "%s: cannot show \"%s: %s\"\n", howItFailed(dialog).c_str(), caption.c_str(),
                     text.c_str());
    // Unavailable when nothing started, otherwise Failed, as for the file chooser.
    return failure(dialog);
}

// The desktop's own event sound, played in the background; no sound device means no beep.
void playMessageBeep(MessageKind kind)
{
    // Created once, on the first beep; a context that could not be created stays null, and it is
    // never tried again.
    static ca_context* const context = [] {
        ca_context* created = nullptr;
        return ca_context_create(&created) == CA_SUCCESS ? created : nullptr;
    }();
    if (context == nullptr)
        return;
    // Event names from the freedesktop sound theme.
    const char* eventId = kind == MessageKind::Error ? "dialog-error" : "dialog-information";
    // The property list ends with a null pointer, cast so the variadic call gets a pointer and not
    // an integer.
    ca_context_play(context, 0, CA_PROP_EVENT_ID, eventId, static_cast<const char*>(nullptr));
}
