/*
 * Tests how the binding's input queue spreads a burst of SFML events over ImGui frames.
 * applyQueuedInput takes events from the front of a deque into ImGuiIO and may leave the rest for
 * later calls, so a press and its release reach ImGui in separate frames. QueuedTyping draws one
 * InputText every frame through ImGuiDriver and feeds it only through the queue. The InputQueue
 * tests call applyQueuedInput directly and read io and the queue's remaining size between calls to
 * see where each call stopped.
 */
#include "imgui_sfml/input_queue.hpp"
#include "support/imgui_driver.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

sf::Event keyEvent(sf::Keyboard::Key key, bool pressed)
{
    sf::Event event;
    event.type = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    // Every modifier flag of the event is false, so the modifier test can only pass if the binding
    // takes Ctrl, Shift, Alt and Super from the held keys.
    event.key = {key, false, false, false, false};
    return event;
}

sf::Event textEvent(sf::Uint32 unicode)
{
    sf::Event event;
    event.type = sf::Event::TextEntered;
    event.text.unicode = unicode;
    return event;
}

sf::Event buttonEvent(bool pressed, int x, int y)
{
    sf::Event event;
    event.type = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
    event.mouseButton = {sf::Mouse::Left, x, y};
    return event;
}

sf::Event moveEvent(int x, int y)
{
    sf::Event event;
    event.type = sf::Event::MouseMoved;
    event.mouseMove = {x, y};
    return event;
}

// A text field drawn every frame, fed only through the binding's queue.
class QueuedTyping : public ::testing::Test {
protected:
    // The driver calls drawField on each frame; setKeyMap must run before typing so ImGui's named
    // keys point at SFML's key codes.
    QueuedTyping()
        : driver([this] { drawField(); })
    {
        ImGui::SFML::setKeyMap(ImGui::GetIO());
        ImGui::GetIO().ConfigInputTextCursorBlink = false;
    }

    void drawField()
    {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 100));
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoTitleBar);
        // 64 bytes including the terminator, so the field holds at most 63 bytes of text.
        ImGui::InputText("field", buffer, sizeof buffer);
        ImGui::End();
    }

    // Applies the queue one frame at a time, as the frame loop does, until it is empty.
    int runQueue()
    {
        int frames = 0;
        // The 1000-frame cap makes a queue that never drains end the loop, so the test fails on
        // its assertion instead of hanging.
        while (!queue.empty() && frames < 1000) {
            ImGui::SFML::applyQueuedInput(ImGui::GetIO(), queue);
            driver.frame();
            ++frames;
        }
        // One frame with no new input after the queue is empty, before the test reads buffer or
        // the active id.
        driver.frame();
        return frames;
    }

    void focusField()
    {
        // The move comes first so the press lands where the pointer is; (50, 16) is inside the
        // window placed at the origin, which has no title bar.
        queue.push_back(moveEvent(50, 16));
        queue.push_back(buttonEvent(true, 50, 16));
        queue.push_back(buttonEvent(false, 50, 16));
        runQueue();
    }

    // Press, text, release: the order SFML delivers for one typed key.
    void typeKey(sf::Keyboard::Key key, sf::Uint32 text)
    {
        queue.push_back(keyEvent(key, true));
        queue.push_back(textEvent(text));
        queue.push_back(keyEvent(key, false));
    }

    ImGuiDriver driver;
    std::deque<sf::Event> queue;
    char buffer[64] = "";
};

}  // namespace

TEST_F(QueuedTyping, ClickInsideOneFrameStillFocusesTheField)
{
    driver.frame();
    focusField();
    // A non-zero active id means the click made a widget active even though move, press and
    // release were queued together.
    EXPECT_NE(ImGui::GetActiveID(), 0u);
}

TEST_F(QueuedTyping, LettersTypedFasterThanFramesAllArrive)
{
    driver.frame();
    focusField();
    for (char c : std::string("abc def"))
        typeKey(c == ' ' ? sf::Keyboard::Space : static_cast<sf::Keyboard::Key>(sf::Keyboard::A + (c - 'a')),
                static_cast<sf::Uint32>(c));
    runQueue();
    EXPECT_STREQ(buffer, "abc def");
}

TEST_F(QueuedTyping, CtrlABackspaceInOneBurstClearsTheField)
{
    driver.frame();
    focusField();
    for (char c : std::string("hello"))
        typeKey(static_cast<sf::Keyboard::Key>(sf::Keyboard::A + (c - 'a')), static_cast<sf::Uint32>(c));
    queue.push_back(keyEvent(sf::Keyboard::LControl, true));
    queue.push_back(keyEvent(sf::Keyboard::A, true));
    // Ctrl+A selects all, Backspace deletes the selection and x is typed, leaving "x"; the codes 1
    // and 8 must not be inserted as text.
    queue.push_back(textEvent(1));  // the control code X11 sends with ctrl+a
    queue.push_back(keyEvent(sf::Keyboard::A, false));
    queue.push_back(keyEvent(sf::Keyboard::LControl, false));
    queue.push_back(keyEvent(sf::Keyboard::Backspace, true));
    queue.push_back(textEvent(8));
    queue.push_back(keyEvent(sf::Keyboard::Backspace, false));
    typeKey(sf::Keyboard::X, 'x');
    runQueue();
    EXPECT_STREQ(buffer, "x");
}

TEST_F(QueuedTyping, ControlCodesAreNotTypedAsCharacters)
{
    driver.frame();
    focusField();
    for (sf::Uint32 code : {8u, 9u, 13u, 27u, 127u})
        queue.push_back(textEvent(code));
    queue.push_back(textEvent(0x00e9));  // é
    runQueue();
    EXPECT_STREQ(buffer, "\xc3\xa9");
}

TEST(InputQueue, EachKeyChangesAtMostOncePerFrame)
{
    ImGuiDriver driver([] {});
    ImGuiIO& io = ImGui::GetIO();
    std::deque<sf::Event> queue{keyEvent(sf::Keyboard::Delete, true), keyEvent(sf::Keyboard::Delete, false)};
    // The release of the same key waits for the next call, so the queue still holds one event.
    ImGui::SFML::applyQueuedInput(io, queue);
    EXPECT_TRUE(io.KeysDown[sf::Keyboard::Delete]);
    EXPECT_EQ(queue.size(), 1u);
    ImGui::SFML::applyQueuedInput(io, queue);
    EXPECT_FALSE(io.KeysDown[sf::Keyboard::Delete]);
    EXPECT_TRUE(queue.empty());
}

TEST(InputQueue, ModifiersComeFromTheHeldKeysAndUnknownKeysAreIgnored)
{
    ImGuiDriver driver([] {});
    ImGuiIO& io = ImGui::GetIO();
    std::deque<sf::Event> queue{keyEvent(sf::Keyboard::Unknown, true), keyEvent(sf::Keyboard::RControl, true),
                                keyEvent(sf::Keyboard::LShift, true), keyEvent(sf::Keyboard::LAlt, true),
                                keyEvent(sf::Keyboard::RSystem, true)};
    // The Unknown key is skipped without stopping the queue; the other four keys differ, so one
    // call takes all five events.
    ImGui::SFML::applyQueuedInput(io, queue);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(io.KeyCtrl && io.KeyShift && io.KeyAlt && io.KeySuper);
}

TEST(InputQueue, ButtonPressAndReleaseLandInSuccessiveFramesAtTheirPositions)
{
    ImGuiDriver driver([] {});
    ImGuiIO& io = ImGui::GetIO();
    std::deque<sf::Event> queue{buttonEvent(true, 10, 20), moveEvent(30, 40), buttonEvent(false, 30, 40)};
    ImGui::SFML::applyQueuedInput(io, queue);
    EXPECT_TRUE(io.MouseDown[0]);
    EXPECT_EQ(io.MousePos.x, 10);
    EXPECT_EQ(io.MousePos.y, 20);
    // The first call stopped after the press at (10, 20); this one applies the move and the
    // release at (30, 40).
    ImGui::SFML::applyQueuedInput(io, queue);
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_EQ(io.MousePos.x, 30);
    EXPECT_TRUE(queue.empty());
}

TEST(InputQueue, LostFocusReleasesEverythingHeld)
{
    ImGuiDriver driver([] {});
    ImGuiIO& io = ImGui::GetIO();
    std::deque<sf::Event> queue{keyEvent(sf::Keyboard::LControl, true), buttonEvent(true, 1, 1)};
    ImGui::SFML::applyQueuedInput(io, queue);
    ASSERT_TRUE(io.KeyCtrl && io.MouseDown[0]);
    sf::Event lost;
    lost.type = sf::Event::LostFocus;
    queue.push_back(lost);
    // LostFocus clears held keys and buttons and the modifiers derived from them, so nothing stays
    // pressed when the window regains focus.
    ImGui::SFML::applyQueuedInput(io, queue);
    EXPECT_FALSE(io.KeyCtrl);
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_FALSE(io.KeysDown[sf::Keyboard::LControl]);
}
