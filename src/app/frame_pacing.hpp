#pragma once
// When the window draws a frame. Drawing every frame at 90 fps costs a good part of a core with
// a software renderer even when nothing changes, so an idle window draws only what can change.

#include <SFML/System/Time.hpp>

#include <algorithm>
#include <cmath>

// Input needs a few frames to settle (hover, release, the binding's queued events) and the end
// of a conversion takes three (popup closing, popup gone, then its box): frames go on this long
// after either.
const sf::Time kSettleTime = sf::seconds(0.5f);
// A playing sound's position moves: this often is smooth enough for it.
const sf::Time kMovingFrameTime = sf::seconds(1.0f / 12);
// Anything the desktop painted over our window without telling us is repaired this soon.
const sf::Time kRepaintTime = sf::seconds(1.0f);
// How long the loop sleeps when no frame is due: the latency of the next input.
const sf::Time kIdleSleep = sf::milliseconds(16);

// ImGui's text cursor, by the time it has been shown (its CursorAnim, in seconds): on for 0.8 s of
// every 1.2, and on throughout while below zero (just after a key). Returns how long it stays as it is.
inline sf::Time untilCursorBlinks(float cursorTime)
{
    const float period = 1.2f, shown = 0.8f;
    if (cursorTime < 0)
        return sf::seconds(shown - cursorTime);
    const float phase = std::fmod(cursorTime, period);
    return sf::seconds(phase < shown ? shown - phase : period - phase);
}

// sinceActivity: since the last input, or the last frame of a running conversion; nextChange:
// how long after the last frame something on screen changes by itself (a blink, a playing
// sound's position), kRepaintTime when nothing does.
inline bool frameDue(sf::Time sinceFrame, sf::Time sinceActivity, sf::Time nextChange)
{
    if (sinceActivity < kSettleTime)
        return true;
    return sinceFrame >= std::min(nextChange, kRepaintTime);
}
