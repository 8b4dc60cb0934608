#pragma once
// The binding's input queue: SFML events are recorded as they arrive and applied to ImGui's IO
// in order, at most one change of a key or button per frame, so that nothing a person types or
// clicks within one frame is lost and chords keep their order.

#include <SFML/Window/Event.hpp>

#include <deque>

struct ImGuiIO;

namespace ImGui {
namespace SFML {

void setKeyMap(ImGuiIO& io);

// Applies queued events to io until one would change state already changed in this frame;
// that one and the rest stay queued for the next frames.
void applyQueuedInput(ImGuiIO& io, std::deque<sf::Event>& queue);

// Releases every key and mouse button in io and clears typed characters.
void releaseAllInput(ImGuiIO& io);

}  // namespace SFML
}  // namespace ImGui
