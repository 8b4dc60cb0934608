/*
 * Checks the frame pacing functions. frameDue takes the time since the last frame, the time since
 * the last input and the time until the next scheduled change, and returns whether a frame should
 * be drawn now. untilCursorBlinks gives the time until ImGui's text cursor next appears or goes.
 * The last test feeds one function into the other over twelve simulated idle seconds and counts
 * the frames drawn.
 */
#include "app/frame_pacing.hpp"

#include <gtest/gtest.h>

namespace {

struct PacingCase {
    const char* what;
    float sinceFrame, sinceActivity, nextChange;
    bool due;
};

// Within half a second of input, a frame is due even 1 ms after the last one; when idle, a frame
// is due once the next change is reached, but never later than one second, as the 1.1 s row shows.
const PacingCase kCases[] = {
    {"input just arrived", 0.001f, 0.0f, 1.0f, true},
    {"input settling", 0.011f, 0.49f, 1.0f, true},
    {"idle, drawn a moment ago", 0.2f, 5.0f, 1.0f, false},
    {"idle, repaint due", 1.0f, 5.0f, 1.0f, true},
    {"cursor, before it blinks", 0.39f, 5.0f, 0.4f, false},
    {"cursor, as it blinks", 0.4f, 5.0f, 0.4f, true},
    {"a change later than the repaint waits no longer than it", 1.0f, 5.0f, 1.1f, true},
    {"sound playing, between its frames", 0.05f, 5.0f, 1.0f / 12, false},
    {"sound playing, next frame", 0.084f, 5.0f, 1.0f / 12, true},
};

TEST(FramePacing, DrawsWhenSomethingChangesAndRarelyWhenIdle)
{
    for (const PacingCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frameDue(sf::seconds(c.sinceFrame), sf::seconds(c.sinceActivity), sf::seconds(c.nextChange)), c.due);
    }
}

TEST(FramePacing, TheCursorIsDrawnAgainWhenItAppearsOrGoes)
{
    // ImGui's cursor: shown while its clock is below zero (just typed), then 0.8 s on, 0.4 s off.
    const struct {
        float cursorTime, untilBlink;
    } cases[] = {
        {-0.3f, 1.1f}, {0.0f, 0.8f}, {0.5f, 0.3f}, {0.8f, 0.4f}, {1.0f, 0.2f}, {1.2f, 0.8f}, {3.0f, 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursorTime);
        EXPECT_NEAR(untilCursorBlinks(c.cursorTime).asSeconds(), c.untilBlink, 1e-4);
    }
}

TEST(FramePacing, ABlinkingCursorCostsTwoFramesInItsPeriod)
{
    // Idle with a field active: frames come only when the cursor changes, the clock running in real time.
    float cursor = 0.1f, sinceFrame = 0.0f;
    const float step = 0.011f;
    int frames = 0;
    for (float t = 0; t < 12.0f; t += step) {
        cursor += step;
        sinceFrame += step;
        // cursor - sinceFrame is the cursor's clock at the last drawn frame, so the wait is
        // measured from that frame.
        if (frameDue(sf::seconds(sinceFrame), sf::seconds(5.0f), untilCursorBlinks(cursor - sinceFrame))) {
            ++frames;
            sinceFrame = 0;
        }
    }
    // Two changes per 1.2 s period over 12 s give about 20 frames; the range allows for float
    // steps and where the loop starts in the period.
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 21);
}

}  // namespace
