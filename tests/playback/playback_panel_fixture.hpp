#pragma once
// A ConverterApp whose preview shows a sound, and the Play/Stop button under its waveform, used
// with the mouse as a person would.

#include "support/converter_app_fixture.hpp"

#include "audio_data_test_files.hpp"
#include "data_files.hpp"

#include <string>

// Outside every window.
const ImVec2 kNowhere(700, 580);

class PlaybackPanelTest : public ConverterAppTest {
protected:
    PlaybackPanelTest() { driver.frame(); }

    // A long stereo WAV: it plays on for as long as any test needs.
    std::string longWav()
    {
        const Samples samples = tone(22050 * 30, 2, 22050);
        const std::string path = folder.path("long.wav");
        writeBytes(path, wavFile(22050, 2, static_cast<std::uint32_t>(samples.size()), samples));
        return path;
    }

    void typeInto(ImVec2 field, const std::string& text)
    {
        driver.click(field);
        driver.type(text);
        driver.click(kNowhere);  // the field lets go of its text
    }

    // What the preview window drew in the last frame, without spaces; empty when it was not drawn.
    static std::string previewText()
    {
        const ImGuiWindow* preview = ImGuiDriver::window("Preview");
        return preview && preview->Active ? ImGuiDriver::drawnText(preview) : std::string();
    }

    bool previewShows(const std::string& text)
    {
        return driver.framesUntil([&] { return previewText().find(text) != std::string::npos; });
    }

    // Under the waveform, at the preview window's padding.
    static ImVec2 playButton()
    {
        const ImGuiWindow* preview = ImGuiDriver::window("Preview");
        const ImGuiStyle& style = ImGui::GetStyle();
        const float waveformHeight = 64;
        return ImVec2(preview->Pos.x + style.WindowPadding.x + 12,
                      preview->Pos.y + style.WindowPadding.y + waveformHeight + style.ItemSpacing.y +
                          ImGui::GetFrameHeight() / 2);
    }

    // The Option window's "Mode" combo, under its title bar.
    void pickPanel(int index)
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float titleBar = ImGui::GetFontSize() + style.FramePadding.y * 2;
        driver.pickComboItem(ImGuiDriver::lineCentre(ImVec2(50, 50 + titleBar), 0), index);
    }

    ScratchFolder folder;
};
