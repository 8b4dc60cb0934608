/*
 * Checks that a QuietWindowCreation, while it lives, filters SFML's error stream: only a line
 * exactly equal to the vertical sync warning is dropped. Other lines, a longer line starting with
 * the same words and an unended line pass through in order. After the object is destroyed, the
 * same warning is written again.
 */
#include "app/quiet_window_creation.hpp"

#include <SFML/System/Err.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(QuietWindowCreation, DropsOnlyTheVerticalSyncLineAndPassesTheRestInOrder)
{
    std::ostringstream said;
    std::streambuf* const stderrBuffer = sf::err().rdbuf(said.rdbuf());
    {
        const QuietWindowCreation quiet;
        sf::err() << "Failed to create an OpenGL context" << std::endl;
        sf::err() << "Setting vertical sync not supported" << std::endl;
        sf::err() << "Setting vertical sync not supported, and more" << std::endl;
        sf::err() << "an unended line";
    }
    sf::err() << "Setting vertical sync not supported" << std::endl;
    sf::err().rdbuf(stderrBuffer);
    EXPECT_EQ(said.str(),
              "Failed to create an OpenGL context\n"
              "Setting vertical sync not supported, and more\n"
              "an unended line"
              // Only while the window is made.
              "Setting vertical sync not supported\n");
}

}  // namespace
