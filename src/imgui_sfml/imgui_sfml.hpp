#pragma once
// Dear ImGui platform binding for SFML 2.5, drawing through ImGui's OpenGL2 renderer.
// Implemented: mouse (position, three buttons, wheel), keyboard with modifiers, text input,
// clipboard, focus loss, frame timing. Not implemented: gamepads, mouse cursor shapes, IME.
// Input is queued and applied in order across frames, because ImGui 1.86 samples input once per
// frame and would otherwise lose a press and release that fall into one frame.

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Time.hpp>
#include <SFML/Window/Event.hpp>

namespace ImGui {
namespace SFML {

bool Init(sf::RenderWindow& window, bool loadDefaultFont = true);
void ProcessEvent(const sf::Event& event);
void Update(sf::RenderWindow& window, sf::Time dt);
void Render(sf::RenderWindow& window);
void Shutdown();

// True while input is queued that Update has not applied yet: the frames it needs are still due.
bool InputPending();

// Drops the window's queued events and our queued input, and releases every held key and
// button: for callers that ran a modal loop of their own (a desktop dialog) during which the
// window's input went stale; without this a key held when the dialog opened would stay held.
void ReleaseInput(sf::Window& window);

}  // namespace SFML
}  // namespace ImGui
