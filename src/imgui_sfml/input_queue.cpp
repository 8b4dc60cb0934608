/*
 * Feeds SFML events into ImGui's IO one frame's worth at a time. applyQueuedInput runs apply over
 * the queue with a fresh FrameChanges, and apply refuses any event that would change a key, button
 * or pointer already changed this frame, so that event and all after it wait. Key state lives in
 * io.KeysDown indexed by SFML key codes, as setKeyMap and updateModifiers assume.
 */
#include "input_queue.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>

namespace ImGui {
namespace SFML {
namespace {

bool isModifier(sf::Keyboard::Key key)
{
    switch (key) {
    case sf::Keyboard::LControl:
    case sf::Keyboard::RControl:
    case sf::Keyboard::LShift:
    case sf::Keyboard::RShift:
    case sf::Keyboard::LAlt:
    case sf::Keyboard::RAlt:
    case sf::Keyboard::LSystem:
    case sf::Keyboard::RSystem:
        return true;
    default:
        return false;
    }
}

// Derives the modifier flags after each key change, so either side counts: with LShift released
// and RShift still down, KeyShift stays true.
void updateModifiers(ImGuiIO& io)
{
    const bool* down = io.KeysDown;
    io.KeyCtrl = down[sf::Keyboard::LControl] || down[sf::Keyboard::RControl];
    io.KeyShift = down[sf::Keyboard::LShift] || down[sf::Keyboard::RShift];
    io.KeyAlt = down[sf::Keyboard::LAlt] || down[sf::Keyboard::RAlt];
    io.KeySuper = down[sf::Keyboard::LSystem] || down[sf::Keyboard::RSystem];
}

// Extra buttons give -1, which apply drops.
int mouseButtonIndex(sf::Mouse::Button button)
{
    switch (button) {
    case sf::Mouse::Left: return 0;
    case sf::Mouse::Right: return 1;
    case sf::Mouse::Middle: return 2;
    default: return -1;
    }
}

// What this frame has already changed; an event that would change it again waits.
struct FrameChanges {
    std::array<bool, sf::Keyboard::KeyCount> keys{};
    std::array<bool, 3> buttons{};
    bool anyButton = false;
    bool plainKey = false;  // a key other than a modifier
    bool text = false;
};

// Returns false when the event must wait for the next frame.
bool apply(ImGuiIO& io, const sf::Event& event, FrameChanges& changes)
{
    switch (event.type) {
    case sf::Event::MouseMoved:
        // A move after a click in the same frame would move the click.
        if (changes.anyButton)
            return false;
        io.MousePos = ImVec2(static_cast<float>(event.mouseMove.x), static_cast<float>(event.mouseMove.y));
        return true;
    case sf::Event::MouseButtonPressed:
    case sf::Event::MouseButtonReleased: {
        const int index = mouseButtonIndex(event.mouseButton.button);
        if (index < 0)
            return true;
        // A second change of the same button waits, so a press and release of Left in one frame
        // become a press now and a release next frame.
        if (changes.buttons[index] || changes.plainKey)
            return false;
        changes.buttons[index] = changes.anyButton = true;
        // The button's own position goes with it, so the click lands where it happened even when a
        // MouseMoved was held back.
        io.MousePos = ImVec2(static_cast<float>(event.mouseButton.x), static_cast<float>(event.mouseButton.y));
        io.MouseDown[index] = event.type == sf::Event::MouseButtonPressed;
        return true;
    }
    // Wheel deltas add up and never wait, so several scroll events in one frame give one larger
    // scroll.
    case sf::Event::MouseWheelScrolled:
        if (event.mouseWheelScroll.wheel == sf::Mouse::VerticalWheel)
            io.MouseWheel += event.mouseWheelScroll.delta;
        else
            io.MouseWheelH += event.mouseWheelScroll.delta;
        return true;
    case sf::Event::KeyPressed:
    case sf::Event::KeyReleased: {
        const sf::Keyboard::Key key = event.key.code;
        // Unknown keys (code -1) and codes beyond the table are dropped rather than indexing
        // KeysDown.
        if (key < 0 || key >= sf::Keyboard::KeyCount)
            return true;
        const bool modifier = isModifier(key);
        const bool pressed = event.type == sf::Event::KeyPressed;
        // One plain key press per frame, modifiers only before it, and never after typed text, so
        // ImGui sees every press, each chord as it was held, and text and editing keys in order.
        if (changes.keys[key] || changes.text || changes.anyButton || changes.plainKey)
            return false;
        changes.keys[key] = true;
        // Only a non-modifier press closes the frame to later keys: for Ctrl then C, both apply
        // and set this, and Ctrl's release waits a frame, so ImGui sees Ctrl+C held together.
        changes.plainKey = pressed && !modifier;
        io.KeysDown[key] = pressed;
        updateModifiers(io);
        return true;
    }
    case sf::Event::TextEntered: {
        const sf::Uint32 code = event.text.unicode;
        // Control codes arrive with Backspace, Tab, Enter and chords; ImGui handles those as keys.
        if (code < 32 || code == 127)
            return true;
        // Characters add to ImGui's buffer, so several in one frame are all kept; only later keys
        // wait.
        io.AddInputCharacter(code);
        changes.text = true;
        return true;
    }
    case sf::Event::LostFocus:
        // Keys held when focus left would otherwise stay down, since their releases go to another
        // window.
        releaseAllInput(io);
        io.AddFocusEvent(false);
        return true;
    case sf::Event::GainedFocus:
        io.AddFocusEvent(true);
        return true;
    default:
        return true;
    }
}

}  // namespace

// ImGui 1.86 reads its named keys through KeyMap as indices into KeysDown; SFML codes here match
// apply, which writes KeysDown at the SFML code.
void setKeyMap(ImGuiIO& io)
{
    io.KeyMap[ImGuiKey_Tab] = sf::Keyboard::Tab;
    io.KeyMap[ImGuiKey_LeftArrow] = sf::Keyboard::Left;
    io.KeyMap[ImGuiKey_RightArrow] = sf::Keyboard::Right;
    io.KeyMap[ImGuiKey_UpArrow] = sf::Keyboard::Up;
    io.KeyMap[ImGuiKey_DownArrow] = sf::Keyboard::Down;
    io.KeyMap[ImGuiKey_PageUp] = sf::Keyboard::PageUp;
    io.KeyMap[ImGuiKey_PageDown] = sf::Keyboard::PageDown;
    io.KeyMap[ImGuiKey_Home] = sf::Keyboard::Home;
    io.KeyMap[ImGuiKey_End] = sf::Keyboard::End;
    io.KeyMap[ImGuiKey_Insert] = sf::Keyboard::Insert;
    io.KeyMap[ImGuiKey_Delete] = sf::Keyboard::Delete;
    io.KeyMap[ImGuiKey_Backspace] = sf::Keyboard::Backspace;
    io.KeyMap[ImGuiKey_Space] = sf::Keyboard::Space;
    io.KeyMap[ImGuiKey_Enter] = sf::Keyboard::Enter;
    io.KeyMap[ImGuiKey_Escape] = sf::Keyboard::Escape;
    io.KeyMap[ImGuiKey_A] = sf::Keyboard::A;
    io.KeyMap[ImGuiKey_C] = sf::Keyboard::C;
    io.KeyMap[ImGuiKey_V] = sf::Keyboard::V;
    io.KeyMap[ImGuiKey_X] = sf::Keyboard::X;
    io.KeyMap[ImGuiKey_Y] = sf::Keyboard::Y;
    io.KeyMap[ImGuiKey_Z] = sf::Keyboard::Z;
}

void applyQueuedInput(ImGuiIO& io, std::deque<sf::Event>& queue)
{
    FrameChanges changes;
    // Stops at the first refused event so nothing overtakes it; an empty queue does nothing.
    while (!queue.empty() && apply(io, queue.front(), changes))
        queue.pop_front();
}

void releaseAllInput(ImGuiIO& io)
{
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    updateModifiers(io);
    // Characters typed before the reset are dropped too, so none arrive after focus has gone.
    io.ClearInputCharacters();
}

}  // namespace SFML
}  // namespace ImGui
