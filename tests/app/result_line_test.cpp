// The line below the panels after each conversion: what was written, or why nothing was.

#include "data_files.hpp"
#include "support/converter_app_fixture.hpp"

#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

namespace {

// One conversion: the panel and mode to set, source and target names inside the scratch folder,
// and the expected line; when whole is false, only its start is compared.
struct LineCase {
    const char* what;
    int panel, mode;
    const char* source;  // in the scratch folder; "" stays empty
    const char* target;
    const char* line;    // the whole line, or its start when it ends in a time or a file size
    bool whole;
};

// Successful image lines end in a time in seconds, checked by their last two characters.
const char* const kTimeTail = " s";

// The rows run in order on one app, so each conversion's line replaces the one before it.
const LineCase kCases[] = {
    {"image to data", 0, 0, "photo.png", "out.dat", "out.dat: 3 \u00d7 2, 32 bytes, in 0.", false},
    {"data to image", 1, 0, "photo.dat", "back.png", "back.png: 3 \u00d7 2, ", false},
    {"audio to data", 0, 1, "sound.wav", "sound.dat", "sound.dat: 22050 Hz, 2 channels, 0:02", true},
    {"data to audio", 1, 1, "long.dat", "back.wav", "back.wav: 8000 Hz, 1 channel, 1:05", true},
    {"image source missing", 0, 0, "absent.png", "out.dat", "Image to Data: absent.png does not exist; nothing was written",
     true},
    {"not audio", 0, 1, "song.mp3", "song.dat",
     "Audio to Data: song.mp3 is not a WAV, Ogg Vorbis, FLAC, MP3 or Opus file; nothing was written", true},
    {"cut short", 0, 1, "cut.flac", "cut.dat", "Audio to Data: cut.flac is cut short: 1.1 s of 2.0 s; nothing was written",
     true},
    {"target folder missing", 0, 0, "photo.png", "no folder/out.dat",
     "Image to Data: the target's folder does not exist; nothing was written", true},
    {"audio data too short", 1, 1, "short.dat", "back.wav",
     "Data to Audio: short.dat is shorter than the 8-byte header; nothing was written", true},
    {"no image encoder", 1, 0, "photo.dat", "back.gif", "Data to Image: back.gif could not be written: its extension", false},
    {"empty fields", 0, 0, "", "", "Image to Data: no source file was given; nothing was written", true},
    {"no audio target", 1, 1, "long.dat", "", "Data to Audio: no target file name was given; nothing was written", true},
};

class ResultLine : public ConverterAppTest {
protected:
    // Builds the sources the rows name: a 3 × 2 PNG, an image data file of 3 × 2 × 4 = 24 bytes,
    // and two seconds of stereo audio at 22050 Hz, which is 22050 × 2 × 2 samples.
    ResultLine()
    {
        sf::Image image;
        image.create(3, 2, sf::Color(10, 20, 30, 40));
        EXPECT_TRUE(image.saveToFile(folder.path("photo.png")));
        writeBytes(folder.path("photo.dat"), imageDataFile(3, 2, Bytes(3 * 2 * 4, 7)));
        {
            sf::OutputSoundFile sound;
            EXPECT_TRUE(sound.openFromFile(folder.path("sound.wav"), 22050, 2));
            const Samples samples = knownSamples(22050 * 2 * 2);
            sound.write(samples.data(), samples.size());
        }
        {
            sf::OutputSoundFile sound;
            EXPECT_TRUE(sound.openFromFile(folder.path("whole.flac"), 22050, 2));
            const Samples samples = knownSamples(22050 * 2 * 2);
            sound.write(samples.data(), samples.size());
        }
        // cut.flac keeps half plus a tenth of whole.flac's bytes, so its audio ends early; the row
        // expects 1.1 s of 2.0 s.
        Bytes flac = readBytes(folder.path("whole.flac"));
        flac.resize(flac.size() / 2 + flac.size() / 10);
        writeBytes(folder.path("cut.flac"), flac);
        // 8000 × 65 mono samples at 8000 Hz last 65 s, shown as 1:05.
        writeBytes(folder.path("long.dat"), audioDataFile(8000, 1, knownSamples(8000 * 65)));
        // Starts with an ID3 tag but holds none of the listed audio formats.
        writeBytes(folder.path("song.mp3"), {'I', 'D', '3', 3, 0});
        // Three bytes, fewer than the 8-byte header the audio data needs.
        writeBytes(folder.path("short.dat"), {1, 2, 3});
        driver.frame();
    }

    // An empty name stays empty rather than becoming the folder's own path, so the empty field
    // rows give no file at all.
    std::string inFolder(const char* name) const { return *name ? folder.path(name) : std::string(); }

    void run(const LineCase& c)
    {
        app->activePanel = c.panel;
        // The references select the chosen panel's fields, and the line below sets that panel's
        // mode.
        PathField& source = c.panel == 0 ? app->encryptSourcePath : app->decryptSourcePath;
        PathField& target = c.panel == 0 ? app->encryptTargetPath : app->decryptTargetPath;
        (c.panel == 0 ? app->encryptMode : app->decryptMode) = c.mode;
        ASSERT_TRUE(setPathText(source, inFolder(c.source)));
        ASSERT_TRUE(setPathText(target, inFolder(c.target)));
        // The conversion starts directly, without a click on the panel's button.
        c.panel == 0 ? app->runEncrypt() : app->runDecrypt();
        // Waits for the job to end, then draws one more frame so the window shows the newest
        // result.
        ASSERT_TRUE(driver.framesUntil([&] { return !app->converting(); }));
        driver.frame();
    }

    ScratchFolder folder;
};

TEST_F(ResultLine, SaysWhatWasWrittenOrWhyNothingWas)
{
    // Before any conversion there is neither a line nor a Result window.
    EXPECT_EQ(app->resultLine(), "");
    EXPECT_EQ(ImGuiDriver::window("Result"), nullptr) << "a result line before any conversion";
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.what);
        run(c);
        const std::string& line = app->resultLine();
        if (c.whole) {
            EXPECT_EQ(line, c.line);
        } else {
            EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
            // Only the image mode's lines that wrote something are checked for the time at their
            // end.
            if (c.mode == 0 && line.find("nothing was written") == std::string::npos) {
                EXPECT_EQ(line.substr(line.size() - 2), kTimeTail) << line;
            }
        }
    }
    // Image conversions keep their boxes: one for each of the six image cases.
    EXPECT_EQ(recordedMessages().size(), 6u);
}

TEST_F(ResultLine, IsDrawnInTheStripBelowThePanelsInTheDefaultFont)
{
    // kCases[3] is the data to audio row, whose line is known in whole.
    run(kCases[3]);
    const ImGuiWindow* result = ImGuiDriver::window("Result");
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->Active);
    EXPECT_GT(result->Pos.y, 565);
    EXPECT_LE(result->Pos.y + result->Size.y, 600);
    // The drawn text is compared without spaces.
    EXPECT_EQ(ImGuiDriver::drawnText(result), "back.wav:8000Hz,1channel,1:05");
    // The lines' multiplication sign is one of the default font's glyphs, not its fallback.
    EXPECT_NE(ImGui::GetFont()->FindGlyphNoFallback(0xD7), nullptr);
}

}  // namespace
