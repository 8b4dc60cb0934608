#pragma once
// A ConverterApp drawn by an ImGuiDriver, with the recording desktop cleared: what tests of the
// window start from.

#include "app/converter_app.hpp"
#include "panels/window_layout.hpp"
#include "support/imgui_driver.hpp"
#include "support/recording_desktop.hpp"

#include <gtest/gtest.h>

#include <memory>

// Where a person clicks: inside the widgets the windows' fixed places put in the same spots on
// every platform (tests/e2e/window_layout.py has them too, for the real window).
const ImVec2 kPanelChoice(100, 86);  // the Option window's "Mode" combo
const ImVec2 kSourceField(100, 184);
const ImVec2 kOpenFileButton(80, 206);
const ImVec2 kTargetField(100, 334);
const ImVec2 kConvertCombo(100, 417);
const ImVec2 kRunButton = kButtonBox.centre();

class ConverterAppTest : public ::testing::Test {
protected:
    ConverterAppTest()
        : driver([this] { app->drawFrame(); })
    {
        app = std::make_unique<ConverterApp>(unopenedWindow());
        resetRecordingDesktop();
    }

    ImGuiDriver driver;
    std::unique_ptr<ConverterApp> app;
};
