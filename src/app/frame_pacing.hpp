#pragma once
// When the window draws a frame. Drawing every frame at 90 fps costs a good part of a core with
// a software renderer even when nothing changes, so an idle window draws only what can change.

#include <SFML/System/Time.hpp>

// Input needs a few frames to settle (hover, release, the binding's queued events) and the end
// of a conversion takes three (popup closing, popup gone, then its box): frames go on this long
// after either.
const sf::Time kSettleTime = sf::seconds(0.5f);
// A focused text field's cursor blinks (0.8 s on, 0.4 s off), a playing sound's position moves:
// this often is smooth enough for either.
const sf::Time kBlinkFrameTime = sf::seconds(1.0f / 12);
// Anything the desktop painted over our window without telling us is repaired this soon.
const sf::Time kRepaintTime = sf::seconds(1.0f);
// How long the loop sleeps when no frame is due: the latency of the next input.
const sf::Time kIdleSleep = sf::milliseconds(11);

// sinceActivity: since the last input, or the last frame of a running conversion; moving: a text
// field's cursor blinks or a sound plays.
inline bool frameDue(sf::Time sinceFrame, sf::Time sinceActivity, bool moving)
{
    if (sinceActivity < kSettleTime)
        return true;
    return sinceFrame >= (moving ? kBlinkFrameTime : kRepaintTime);
}
