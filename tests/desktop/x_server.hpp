#pragma once
// A private Xvfb for the test process, started by PID on the first free display from :150 and
// stopped when the process exits; the tests' windows and dialogs live in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

class XServerEnvironment : public testing::Environment {
public:
    void SetUp() override;
};

// Puts keysyms (X names such as "eacute" or "U65E5") on unused keys of the server's keymap, so
// xdotool types those characters with keys of their own instead of remapping a spare key for
// each, which races with the program reading the keys under load.
void addToKeymap(const std::vector<std::string>& keysymNames);
