#include "app/frame_pacing.hpp"

#include <gtest/gtest.h>

namespace {

struct PacingCase {
    const char* what;
    float sinceFrame, sinceActivity;
    bool textFieldActive, due;
};

const PacingCase kCases[] = {
    {"input just arrived", 0.001f, 0.0f, false, true},
    {"input settling", 0.011f, 0.49f, false, true},
    {"idle, drawn a moment ago", 0.2f, 5.0f, false, false},
    {"idle, repaint due", 1.0f, 5.0f, false, true},
    {"text field, between blinks", 0.05f, 5.0f, true, false},
    {"text field, next blink frame", 0.084f, 5.0f, true, true},
};

TEST(FramePacing, DrawsWhileSomethingMovesAndRarelyWhenIdle)
{
    for (const PacingCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frameDue(sf::seconds(c.sinceFrame), sf::seconds(c.sinceActivity), c.textFieldActive), c.due);
    }
}

}  // namespace
