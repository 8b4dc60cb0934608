#pragma once
// A recording stand-in for the desktop services, linked in place of the platform's own.

#include "desktop/desktop_services.hpp"

#include <deque>
#include <string>
#include <vector>

struct RecordedMessage {
    std::string text;
    std::string caption;
    MessageKind kind;
};

// Every message box asked for since the last reset, in order, whether or not it was shown.
std::vector<RecordedMessage>& recordedMessages();

// Answers for the next file chooser calls, first to last: a path is chosen, an empty one
// cancels. An empty queue cancels.
std::deque<std::string>& scriptedChoices();

// What the next file chooser calls and message boxes answer instead, first to last (a failure,
// say); taken before scriptedChoices.
std::deque<DialogResult>& scriptedChooserResults();
std::deque<DialogResult>& scriptedMessageResults();

// How many times the file chooser was called since the last reset.
int& chooseFileCalls();

// Every beep since the last reset, the message boxes' and the window's own.
std::vector<MessageKind>& recordedBeeps();

void resetRecordingDesktop();
