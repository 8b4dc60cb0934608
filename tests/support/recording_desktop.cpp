/*
 * Stands in for the desktop services with queues and logs held in function-local statics, which
 * tests fill and read through these accessors. resetRecordingDesktop empties every one of them, so
 * what one test leaves cannot reach the next.
 */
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

std::deque<DialogResult>& scriptedChooserResults()
{
    static std::deque<DialogResult> results;
    return results;
}

std::deque<DialogResult>& scriptedMessageResults()
{
    static std::deque<DialogResult> results;
    return results;
}

int& chooseFileCalls()
{
    static int calls = 0;
    return calls;
}

std::vector<MessageKind>& recordedBeeps()
{
    static std::vector<MessageKind> beeps;
    return beeps;
}

void resetRecordingDesktop()
{
    recordedMessages().clear();
    scriptedChoices().clear();
    scriptedChooserResults().clear();
    scriptedMessageResults().clear();
    chooseFileCalls() = 0;
    recordedBeeps().clear();
}

namespace {

// Callers check that the queue is not empty first; front on an empty deque is undefined.
DialogResult takeFront(std::deque<DialogResult>& results)
{
    DialogResult result = results.front();
    results.pop_front();
    return result;
}

}  // namespace

DialogResult runFileChooser(sf::Window&)
{
    // Counted before anything else, so calls that cancel count too.
    ++chooseFileCalls();
    if (!scriptedChooserResults().empty())
        return takeFront(scriptedChooserResults());
    // A scripted result wins over a scripted choice, and with neither the chooser cancels.
    if (scriptedChoices().empty())
        return {DialogStatus::Cancelled, {}, {}};
    std::string choice = scriptedChoices().front();
    scriptedChoices().pop_front();
    if (choice.empty())
        return {DialogStatus::Cancelled, {}, {}};
    return {DialogStatus::Done, choice, {}};
}

DialogResult runMessageBox(sf::Window&, const std::string& text, const std::string& caption, MessageKind kind)
{
    // Logged before answering, so a message counts even when a scripted result replaces it.
    recordedMessages().push_back({text, caption, kind});
    if (!scriptedMessageResults().empty())
        return takeFront(scriptedMessageResults());
    // Only an unscripted message box beeps.
    playMessageBeep(kind);
    return {DialogStatus::Done, {}, {}};
}

void playMessageBeep(MessageKind kind)
{
    recordedBeeps().push_back(kind);
}
