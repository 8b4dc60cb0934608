// Play and Stop in the preview, and what stops a playing, with a real device (the wave backend).

#include "playback_panel_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PlaybackPanel : public PlaybackPanelTest {
protected:
    // Types a long WAV into the Encrypt panel's field and presses Play once the preview shows it.
    void playLongWav()
    {
        typeInto(kSourceField, longWav());
        ASSERT_TRUE(previewShows("Play")) << "no Play button in the preview: " << previewText();
        ASSERT_FALSE(app->preview.playing());
        driver.click(playButton());
        ASSERT_TRUE(app->preview.playing());
        driver.frame();
        EXPECT_NE(previewText().find("Stop"), std::string::npos) << previewText();
        EXPECT_EQ(previewText().find("Play"), std::string::npos) << previewText();
    }
};

TEST_F(PlaybackPanel, TheDeviceOpensOnlyWhenPlayIsPressed)
{
    // The wave backend starts its file as soon as a device opens.
    std::filesystem::remove(OK_PLAYED_WAV);
    typeInto(kSourceField, longWav());
    ASSERT_TRUE(previewShows("Play")) << previewText();
    for (int i = 0; i < 10; ++i)
        driver.frame();
    EXPECT_FALSE(std::filesystem::exists(OK_PLAYED_WAV)) << "a sound device was opened before Play";
    driver.click(playButton());
    EXPECT_TRUE(app->preview.playing());
    EXPECT_TRUE(std::filesystem::exists(OK_PLAYED_WAV));
}

TEST_F(PlaybackPanel, PlayPlaysAndStopStops)
{
    playLongWav();
    EXPECT_TRUE(app->preview.wantsFrame() || app->preview.playing());
    driver.click(playButton());
    EXPECT_FALSE(app->preview.playing());
    driver.frame();
    EXPECT_NE(previewText().find("Play"), std::string::npos) << previewText();
}

TEST_F(PlaybackPanel, TypingInTheSourceFieldStops)
{
    playLongWav();
    driver.click(kSourceField);
    driver.type("x");
    driver.frame();
    EXPECT_FALSE(app->preview.playing());
}

TEST_F(PlaybackPanel, ChangingThePanelStops)
{
    playLongWav();
    pickPanel(1);
    EXPECT_EQ(app->activePanel, 1);
    EXPECT_FALSE(app->preview.playing());
}

TEST_F(PlaybackPanel, ChangingTheDecryptModeStops)
{
    const std::string path = folder.path("tone.data");
    writeBytes(path, audioDataFile(22050, 2, tone(22050 * 30, 2, 22050)));
    pickPanel(1);
    typeInto(kSourceField, path);
    driver.pickComboItem(kConvertCombo, 1);
    ASSERT_EQ(app->decryptMode, 1);
    ASSERT_TRUE(previewShows("Play")) << previewText();
    driver.click(playButton());
    ASSERT_TRUE(app->preview.playing());
    driver.pickComboItem(kConvertCombo, 0);
    EXPECT_FALSE(app->preview.playing());
}

TEST_F(PlaybackPanel, StartingAConversionStops)
{
    const std::string target = folder.path("long.data");
    typeInto(kTargetField, target);
    driver.pickComboItem(kConvertCombo, 1);
    ASSERT_EQ(app->encryptMode, 1);
    playLongWav();
    driver.click(kRunButton);
    EXPECT_FALSE(app->preview.playing());
    ASSERT_TRUE(driver.framesUntil([this] { return !app->converting(); }));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(target)));
    EXPECT_FALSE(app->preview.playing());
}

TEST_F(PlaybackPanel, TheWindowGoingStopsIt)
{
    playLongWav();
    // What main does when the loop ends: the converter goes, its preview and playback with it.
    app.reset();
    SUCCEED();
}

TEST_F(PlaybackPanel, ASoundOpenAlCannotPlayHasNoPlayButton)
{
    // Three channels: its waveform shows, but there is no OpenAL format to play it in.
    const Samples samples = tone(22050, 3, 22050);
    const std::string path = folder.path("three.wav");
    writeBytes(path, wavFile(22050, 3, static_cast<std::uint32_t>(samples.size()), samples));
    typeInto(kSourceField, path);
    ASSERT_TRUE(previewShows("WAV")) << previewText();
    EXPECT_EQ(previewText().find("Play"), std::string::npos) << previewText();
}

}  // namespace
