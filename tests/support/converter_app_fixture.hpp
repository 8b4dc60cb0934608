#pragma once
// A ConverterApp drawn by an ImGuiDriver, with the recording desktop cleared: what tests of the
// window start from.

#include "app/converter_app.hpp"
#include "support/imgui_driver.hpp"
#include "support/recording_desktop.hpp"

#include <gtest/gtest.h>

#include <memory>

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
