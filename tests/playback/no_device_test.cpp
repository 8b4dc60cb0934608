// Without a sound device (ALSOFT_CONF names no backend OpenAL Soft knows): the first press of Play
// finds none, then the button is disabled and says why, and the rest of the window works as before.

#include "playback_panel_fixture.hpp"

#include "playback/sound_playback.hpp"

#include <SFML/System/Err.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

TEST(NoSoundDevice, NothingPlays)
{
    ScratchFolder folder;
    const std::string path = folder.path("tone.data");
    writeBytes(path, audioDataFile(22050, 2, tone(22050, 2, 22050)));
    SoundPlayback playback;
    EXPECT_FALSE(playback.deviceAvailable());
    EXPECT_FALSE(playback.play({path, PlaybackKind::AudioData, 22050, 2, 22050}));
    EXPECT_FALSE(playback.playing());
    EXPECT_EQ(playback.playedFrames(), 0u);
}

class NoSoundDevicePanel : public PlaybackPanelTest {};

TEST_F(NoSoundDevicePanel, PlayFindsNoneThenTheButtonIsDisabledAndSaysWhyAndTheRestWorks)
{
    std::ostringstream errors;
    std::streambuf* const stderrBuffer = sf::err().rdbuf(errors.rdbuf());
    const std::string source = longWav();
    typeInto(kSourceField, source);
    // The device is looked for only when Play is pressed: until then nothing is said.
    ASSERT_TRUE(previewShows("Play")) << previewText();
    EXPECT_EQ(previewText().find("nosounddevice"), std::string::npos) << previewText();
    EXPECT_EQ(errors.str(), "");
    driver.click(playButton());
    EXPECT_FALSE(app->preview.playing());
    ASSERT_TRUE(previewShows("nosounddevice")) << previewText();
    driver.click(playButton());
    EXPECT_FALSE(app->preview.playing());
    for (int i = 0; i < 30; ++i)
        driver.frame();
    sf::err().rdbuf(stderrBuffer);
    // SFML says once that it found no device, and neither a frame nor the disabled button adds to it.
    const std::string said = errors.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // The panel converts as it always did.
    const std::string target = folder.path("long.data");
    typeInto(kTargetField, target);
    driver.pickComboItem(kConvertCombo, 1);
    driver.click(kRunButton);
    ASSERT_TRUE(driver.framesUntil([this] { return !app->converting(); }));
    EXPECT_EQ(readBytes(target).size(), 8 + 22050u * 30 * 2 * 2);
    pickPanel(1);
    EXPECT_EQ(app->activePanel, 1);
}

}  // namespace
