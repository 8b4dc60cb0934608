#include "dialog_choice_linux.hpp"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

bool isOnPath(const std::string& program, const std::string& path)
{
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// kdialog shows a text that looks like HTML as rich text; escaped inside <qt> it is always rich
// text, so every character, "<" and "&" included, is shown as given. pre-wrap keeps runs of
// spaces and line breaks as plain text shows them, and still wraps long lines.
std::string literalRichText(const std::string& text)
{
    std::string out = "<qt><span style=\"white-space:pre-wrap\">";
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out + "</span></qt>";
}

// Printed first by kdialog's --print-winid once its dialog exists. kdialog exits 1 both when its
// file chooser is cancelled and when it rejects its arguments; only this line tells them apart.
const char* const kWindowIdLine = "winId: ";

bool kdialogShowedItsDialog(const std::string& output)
{
    return output.rfind(kWindowIdLine, 0) == 0;
}

}  // namespace

DialogProgram pickDialogProgram(const std::string& currentDesktop, bool zenityFound, bool kdialogFound)
{
    if (currentDesktop.find("KDE") != std::string::npos && kdialogFound)
        return DialogProgram::Kdialog;
    if (zenityFound)
        return DialogProgram::Zenity;
    return kdialogFound ? DialogProgram::Kdialog : DialogProgram::None;
}

DialogProgram dialogProgram()
{
    // Once per run; looked up again only if PATH or the desktop changed, as they do in tests.
    // Only the UI thread shows dialogs, so no lock.
    static std::string pickedFor;
    static DialogProgram picked = DialogProgram::None;
    const std::string path = environmentValue("PATH");
    const std::string desktop = environmentValue("XDG_CURRENT_DESKTOP");
    const std::string key = path + '\n' + desktop;
    if (key != pickedFor) {
        picked = pickDialogProgram(desktop, isOnPath("zenity", path), isOnPath("kdialog", path));
        pickedFor = key;
    }
    return picked;
}

const char* programName(DialogProgram program)
{
    switch (program) {
    case DialogProgram::Zenity: return "zenity";
    case DialogProgram::Kdialog: return "kdialog";
    case DialogProgram::None: break;
    }
    return "";
}

std::vector<std::string> fileChooserArguments(DialogProgram program, unsigned long windowId,
                                              const std::string& startFolder)
{
    const std::string id = std::to_string(windowId);
    // On Linux "*" is the All Files pattern: unlike "*.*" it also matches names without a dot.
    if (program == DialogProgram::Kdialog)
        return {"kdialog", "--getopenfilename", startFolder, "All Files (*)", "--title", "Open File", "--attach", id,
                "--print-winid"};
    return {"zenity", "--file-selection", "--file-filter=All Files | *", "--attach=" + id};
}

std::vector<std::string> messageArguments(DialogProgram program, unsigned long windowId, const std::string& text,
                                          const std::string& caption, MessageKind kind)
{
    const std::string id = std::to_string(windowId);
    const bool error = kind == MessageKind::Error;
    if (program == DialogProgram::Kdialog)
        return {"kdialog", error ? "--error" : "--msgbox", literalRichText(text), "--title", caption, "--attach", id,
                "--print-winid"};
    return {"zenity", error ? "--error" : "--info", "--title=" + caption, "--text=" + text, "--no-markup",
            "--attach=" + id};
}

DialogOutcome dialogOutcome(DialogProgram program, DialogRequest request, int exitCode, const std::string& output)
{
    if (program == DialogProgram::Kdialog && !kdialogShowedItsDialog(output))
        return DialogOutcome::Failed;
    if (exitCode == 0)
        return DialogOutcome::Accepted;
    // zenity exits 1 when cancelled or closed, 5 when its --timeout (never set) ran out; kdialog's
    // file chooser exits 1 when cancelled, its message box 2 when closed with Escape or the close
    // button.
    const bool dismissed = program == DialogProgram::Zenity
                               ? exitCode == 1 || exitCode == 5
                               : exitCode == (request == DialogRequest::FileChooser ? 1 : 2);
    return dismissed ? DialogOutcome::Dismissed : DialogOutcome::Failed;
}

std::string dialogAnswer(DialogProgram program, const std::string& output)
{
    if (program != DialogProgram::Kdialog || !kdialogShowedItsDialog(output))
        return output;
    const std::size_t lineEnd = output.find('\n');
    return lineEnd == std::string::npos ? std::string() : output.substr(lineEnd + 1);
}
