#pragma once
// Notices inside our window: what could not be shown in the desktop's own dialogs (there is no
// dialog program, or it failed), or anything else the user must read before going on. One at a
// time, in the order posted, each until the user presses OK or Return. UI thread only.

#include "desktop/desktop_services.hpp"

#include <string>

// caption is the notice's title, text what happened, why (if not empty) the reason and what to
// do about it; OK beeps as a message box of this kind does.
void postWindowNotice(const std::string& caption, const std::string& text, const std::string& why, MessageKind kind);

// Draws the first pending notice; called once per frame, after every other window.
void drawWindowNotices();
