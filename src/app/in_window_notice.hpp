#pragma once
// Notices the window shows itself, one at a time until the user presses OK: what a person must
// learn about something the app refused, without a modal dialog from the desktop.

#include <string>

void postInWindowNotice(const std::string& caption, const std::string& text);

// Called once per frame, after everything else has been drawn.
void drawInWindowNotices();
