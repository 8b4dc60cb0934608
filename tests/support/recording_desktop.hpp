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

// Every showMessage call since the last reset, in order.
std::vector<RecordedMessage>& recordedMessages();

// Answers for the next chooseFile calls, first to last; an empty queue answers "" (cancel).
std::deque<std::string>& scriptedChoices();

// How many times chooseFile was called since the last reset.
int& chooseFileCalls();

void resetRecordingDesktop();
