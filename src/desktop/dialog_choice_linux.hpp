#pragma once
// Which desktop dialog program to run, and its arguments for each request: zenity on most
// desktops, kdialog on KDE, where zenity is often missing.

#include "desktop_services.hpp"

#include <string>
#include <vector>

enum class DialogProgram { Zenity, Kdialog, None };

// kdialog first on KDE when it is there; otherwise zenity, otherwise kdialog.
DialogProgram pickDialogProgram(const std::string& currentDesktop, bool zenityFound, bool kdialogFound);

// The pick for this run's PATH and XDG_CURRENT_DESKTOP, looked up once.
DialogProgram dialogProgram();

const char* programName(DialogProgram program);

std::vector<std::string> fileChooserArguments(DialogProgram program, unsigned long windowId,
                                              const std::string& startFolder);
std::vector<std::string> messageArguments(DialogProgram program, unsigned long windowId, const std::string& text,
                                          const std::string& caption, MessageKind kind);
