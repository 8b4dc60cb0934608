#pragma once
// Which desktop dialog program to run, and its arguments for each request: zenity on most
// desktops, kdialog on KDE, where zenity is often missing.

#include "desktop_services.hpp"

#include <string>
#include <vector>

enum class DialogProgram { Zenity, Kdialog, None };

enum class DialogRequest { FileChooser, Message };

// How a run that was started ended: the user answered, the user closed the dialog without an
// answer, or the program failed to show it.
enum class DialogOutcome { Accepted, Dismissed, Failed };

// kdialog first on KDE when it is there; otherwise zenity, otherwise kdialog.
DialogProgram pickDialogProgram(const std::string& currentDesktop, bool zenityFound, bool kdialogFound);

// The pick for this run's PATH and XDG_CURRENT_DESKTOP, looked up once.
DialogProgram dialogProgram();

const char* programName(DialogProgram program);

std::vector<std::string> fileChooserArguments(DialogProgram program, unsigned long windowId,
                                              const std::string& startFolder);
std::vector<std::string> messageArguments(DialogProgram program, unsigned long windowId, const std::string& text,
                                          const std::string& caption, MessageKind kind);

// The outcome from the exit status (-1 when a signal ended the program) and the standard output.
DialogOutcome dialogOutcome(DialogProgram program, DialogRequest request, int exitCode, const std::string& output);

// The user's answer in the standard output, without the window id line that kdialog prints first.
std::string dialogAnswer(DialogProgram program, const std::string& output);
