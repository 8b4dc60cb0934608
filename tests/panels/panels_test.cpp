/*
 * Tests the converter app's Encrypt and Decrypt panels through ImGuiDriver: window placement, the
 * Open File button with scripted file choices, and each panel's button run end to end on real
 * files in a per-test temporary folder. runConversion clicks the button and steps frames until
 * app->converting() is false, then the tests read the written files and the messages captured by
 * the recording desktop. A data file starts with two little-endian 32-bit fields, width and height
 * for an image, sample rate and channel count for audio, followed by the payload.
 */
#include "codecs/little_endian.hpp"
#include "support/converter_app_fixture.hpp"

#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The expected name, position and size of one panel window.
struct WindowSpec {
    const char* name;
    float x, y, width, height;
};

const WindowSpec kEncryptWindows[] = {
    {"OriginalFileName", 50, 150, 600, 80},
    {"EncryptFileName", 50, 300, 600, 80},
    {"Mode to Encrypt", 50, 400, 600, 40},
    {"Encrypt_Button", 50, 500, 600, 65},
};
const WindowSpec kDecryptWindows[] = {
    {"EncryptedFileName", 50, 150, 600, 80},
    {"DecryptFileName", 50, 300, 600, 80},
    {"Mode to Encrypt", 50, 400, 600, 40},
    {"Decrypt_Button", 50, 500, 600, 65},
};

std::vector<unsigned char> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Panels : public ConverterAppTest {
protected:
    Panels()
    {
        // The random seed and test name keep each test's folder apart; remove_all first clears
        // anything left by an earlier run.
        folder = fs::temp_directory_path() / ("ok-panels-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        driver.frame();
    }
    ~Panels() override { fs::remove_all(folder); }

    void showDecryptPanel()
    {
        app->activePanel = 1;
        driver.frame();
        driver.frame();
    }

    // Presses the panel's button and lets the conversion run to its end and show its outcome.
    void runConversion()
    {
        driver.click(kRunButton);
        ASSERT_TRUE(driver.framesUntil([this] { return !app->converting(); }));
    }

    void typeInto(ImVec2 field, const std::string& text)
    {
        driver.click(field);
        driver.type(text);
        driver.click(ImVec2(700, 580));  // outside every window: the field lets go of its text
    }

    std::string makePng()
    {
        sf::Image image;
        // A 3 by 2 image, so its data file is 8 + 3 * 2 * 4 = 32 bytes.
        image.create(3, 2, sf::Color(10, 20, 30, 40));
        image.setPixel(2, 1, sf::Color(200, 100, 50, 255));
        const std::string path = (folder / "source.png").string();
        EXPECT_TRUE(image.saveToFile(path));
        return path;
    }

    std::string makeWav()
    {
        const std::string path = (folder / "source.wav").string();
        sf::OutputSoundFile file;
        EXPECT_TRUE(file.openFromFile(path, 22050, 2));
        // Six samples over two channels, so the data file is 8 + 6 * 2 = 20 bytes.
        const sf::Int16 samples[] = {1, -1, 300, -300, 32767, -32768};
        file.write(samples, 6);
        return path;
    }

    fs::path folder;
};

void expectWindows(const WindowSpec (&specs)[4])
{
    for (const WindowSpec& spec : specs) {
        SCOPED_TRACE(spec.name);
        ImGuiWindow* window = ImGuiDriver::window(spec.name);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->Active);
        EXPECT_EQ(window->Pos.x, spec.x);
        EXPECT_EQ(window->Pos.y, spec.y);
        EXPECT_EQ(window->Size.x, spec.width);
        EXPECT_EQ(window->Size.y, spec.height);
        EXPECT_EQ(window->Flags, 319);
    }
}

}  // namespace

TEST_F(Panels, EncryptPanelWindowsHaveTheirPlacesSizesAndFlags)
{
    expectWindows(kEncryptWindows);
    // The Decrypt panel's window may not exist before that panel is shown, so the pointer is
    // tested before Active is read.
    EXPECT_FALSE(ImGuiDriver::window("EncryptedFileName") && ImGuiDriver::window("EncryptedFileName")->Active);
}

TEST_F(Panels, DecryptPanelWindowsHaveTheirPlacesSizesAndFlags)
{
    showDecryptPanel();
    expectWindows(kDecryptWindows);
    // The Encrypt windows were created by the constructor's frame, so this pointer cannot be null.
    EXPECT_FALSE(ImGuiDriver::window("OriginalFileName")->Active);
}

TEST_F(Panels, OpenFileReplacesTheWholeSourceFieldWithAShorterPath)
{
    setPathText(app->encryptSourcePath, "/a/much/longer/path/than/the/next/one.png");
    scriptedChoices().push_back("/b.png");
    driver.click(kOpenFileButton);
    EXPECT_EQ(chooseFileCalls(), 1);
    EXPECT_EQ(pathText(app->encryptSourcePath), "/b.png");
    // From index 6, the length of "/b.png", every byte up to the field's capacity must be zero, so
    // nothing of the longer path survives past the terminator.
    for (std::size_t i = 6; i < kPathFieldCapacity; ++i)
        ASSERT_EQ(app->encryptSourcePath[i], '\0') << "byte " << i;
    EXPECT_TRUE(recordedMessages().empty());
}

TEST_F(Panels, OpenFileCancelledLeavesTheFieldAsItWas)
{
    setPathText(app->encryptSourcePath, "/kept.png");
    driver.click(kOpenFileButton);
    EXPECT_EQ(chooseFileCalls(), 1);
    EXPECT_EQ(pathText(app->encryptSourcePath), "/kept.png");
    EXPECT_TRUE(recordedMessages().empty());
}

TEST_F(Panels, OpenFileWithATooLongPathKeepsTheFieldAndSaysSo)
{
    setPathText(app->encryptSourcePath, "/kept.png");
    // A 300-character path, which the test expects to be longer than the field can hold.
    scriptedChoices().push_back("/" + std::string(299, 'p'));
    driver.click(kOpenFileButton);
    EXPECT_EQ(pathText(app->encryptSourcePath), "/kept.png");
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_NE(recordedMessages()[0].text.find("too long"), std::string::npos);
    EXPECT_EQ(recordedMessages()[0].kind, MessageKind::Error);
}

TEST_F(Panels, DecryptOpenFileFillsOnlyItsOwnSourceField)
{
    setPathText(app->encryptSourcePath, "/encrypt/source.png");
    showDecryptPanel();
    scriptedChoices().push_back("/chosen.dat");
    driver.click(kOpenFileButton);
    EXPECT_EQ(pathText(app->decryptSourcePath), "/chosen.dat");
    EXPECT_EQ(pathText(app->decryptTargetPath), "");
    EXPECT_EQ(pathText(app->encryptSourcePath), "/encrypt/source.png");
}

TEST_F(Panels, TypedTargetFieldIsWhatTheConversionGets)
{
    const std::string source = makePng();
    setPathText(app->encryptSourcePath, source);
    const std::string target = (folder / "typed name.dat").string();
    typeInto(kTargetField, target);
    EXPECT_EQ(pathText(app->encryptTargetPath), target);
    runConversion();
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_EQ(recordedMessages()[0].text, "Successfully Encrypted!!");
    const std::vector<unsigned char> data = readBytes(target);
    ASSERT_EQ(data.size(), 8u + 3 * 2 * 4);
    // Width 3 and height 2 in the header, then 4 bytes per pixel.
    EXPECT_EQ(getU32le(data.data()), 3u);
    EXPECT_EQ(getU32le(data.data() + 4), 2u);
}

TEST_F(Panels, EncryptButtonRunsTheConversionOfTheChosenMode)
{
    const std::string wav = makeWav();
    setPathText(app->encryptSourcePath, wav);
    setPathText(app->encryptTargetPath, (folder / "audio.dat").string());
    driver.pickComboItem(kConvertCombo, 1);
    ASSERT_EQ(app->encryptMode, 1);
    runConversion();
    EXPECT_TRUE(recordedMessages().empty()) << "audio conversions show nothing";
    const std::vector<unsigned char> data = readBytes(folder / "audio.dat");
    ASSERT_EQ(data.size(), 8u + 6 * 2);
    // Sample rate 22050 and 2 channels in the header, then 2 bytes per sample.
    EXPECT_EQ(getU32le(data.data()), 22050u);
    EXPECT_EQ(getU32le(data.data() + 4), 2u);
}

TEST_F(Panels, DecryptButtonRunsTheConversionOfTheChosenMode)
{
    // A hand-written audio data file: rate 8000, one channel, samples 0x1234 and -1 stored low
    // byte first.
    unsigned char audio[8 + 4];
    putU32le(audio, 8000);
    putU32le(audio + 4, 1);
    audio[8] = 0x34, audio[9] = 0x12, audio[10] = 0xff, audio[11] = 0xff;
    std::ofstream(folder / "audio.dat", std::ios::binary).write(reinterpret_cast<char*>(audio), sizeof audio);
    // A hand-written 1 by 1 image data file whose single pixel is RGBA (1, 2, 3, 255).
    unsigned char image[8 + 4];
    putU32le(image, 1);
    putU32le(image + 4, 1);
    image[8] = 1, image[9] = 2, image[10] = 3, image[11] = 255;
    std::ofstream(folder / "image.dat", std::ios::binary).write(reinterpret_cast<char*>(image), sizeof image);

    showDecryptPanel();
    setPathText(app->decryptSourcePath, (folder / "image.dat").string());
    setPathText(app->decryptTargetPath, (folder / "image.png").string());
    runConversion();
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_EQ(recordedMessages()[0].text, "Successfully Decrypted!!");
    sf::Image decoded;
    ASSERT_TRUE(decoded.loadFromFile((folder / "image.png").string()));
    EXPECT_EQ(decoded.getPixel(0, 0), sf::Color(1, 2, 3, 255));

    // Clears the recorded messages so the audio run's lack of messages is checked on its own.
    resetRecordingDesktop();
    // The Decrypt panel is showing, so the combo sets decryptMode rather than encryptMode.
    driver.pickComboItem(kConvertCombo, 1);
    ASSERT_EQ(app->decryptMode, 1);
    setPathText(app->decryptSourcePath, (folder / "audio.dat").string());
    setPathText(app->decryptTargetPath, (folder / "audio.wav").string());
    runConversion();
    EXPECT_TRUE(recordedMessages().empty());
    EXPECT_TRUE(fs::exists(folder / "audio.wav"));
}

TEST_F(Panels, EmptyFieldsStillRunTheConversion)
{
    // With both fields empty the image conversion still runs and fails with an Error message; the
    // audio mode after it shows none, and the Decrypt panel's run reports its own failure text.
    runConversion();
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_EQ(recordedMessages()[0].text, "File Not Exist (or) File Type is Not Supported as Image File Type!!");
    EXPECT_EQ(recordedMessages()[0].caption, "Error");

    resetRecordingDesktop();
    app->encryptMode = 1;
    runConversion();
    EXPECT_TRUE(recordedMessages().empty());

    showDecryptPanel();
    runConversion();
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_EQ(recordedMessages()[0].text, "Failed To Decrypt..");
}
