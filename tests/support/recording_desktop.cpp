#include "recording_desktop.hpp"

std::vector<RecordedMessage>& recordedMessages()
{
    static std::vector<RecordedMessage> messages;
    return messages;
}

std::deque<std::string>& scriptedChoices()
{
    static std::deque<std::string> choices;
    return choices;
}

int& chooseFileCalls()
{
    static int calls = 0;
    return calls;
}

void resetRecordingDesktop()
{
    recordedMessages().clear();
    scriptedChoices().clear();
    chooseFileCalls() = 0;
}

std::string chooseFile(sf::Window&)
{
    ++chooseFileCalls();
    if (scriptedChoices().empty())
        return {};
    std::string choice = scriptedChoices().front();
    scriptedChoices().pop_front();
    return choice;
}

void showMessage(sf::Window&, const std::string& text, const std::string& caption, MessageKind kind)
{
    recordedMessages().push_back({text, caption, kind});
}

void drawDesktopNotices()
{
}
