#include "hostile_files.hpp"

#include "app/converter_app.hpp"
#include "support/imgui_driver.hpp"
#include "support/recording_desktop.hpp"

#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

namespace {

constexpr unsigned kImageWidth = 64;
constexpr unsigned kImageHeight = 48;
constexpr std::size_t kSoundFrames = 2205;
const char* const kSoundTargets[] = {"back.wav", "back.ogg", "back.flac"};

std::uint64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t sizePages = 0;
    std::uint64_t residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// A person's session in the window: the four conversions over and over, through the panels'
// run operations, each image one answered by its message box.
class Session {
public:
    Session()
        : driver_([this] { app_.drawFrame(); })
        , app_(unopenedWindow())
    {
        sf::Image image;
        const Bytes pixels = knownPixels(kImageWidth * kImageHeight);
        image.create(kImageWidth, kImageHeight, pixels.data());
        EXPECT_TRUE(image.saveToFile(folder_.path("image.png")));
        sf::OutputSoundFile sound;
        EXPECT_TRUE(sound.openFromFile(folder_.path("sound.wav"), 22050, 2));
        const Samples samples = knownSamples(kSoundFrames * 2);
        sound.write(samples.data(), samples.size());
    }

    void round(int index)
    {
        resetRecordingDesktop();
        encrypt(0, "image.png", "image.dat");
        decrypt(0, "image.dat", "back.png");
        encrypt(1, "sound.wav", "sound.dat");
        decrypt(1, "sound.dat", kSoundTargets[index % 3]);
        ASSERT_EQ(recordedMessages().size(), 2u);
        EXPECT_EQ(recordedMessages()[0].text, "Successfully Encrypted!!");
        EXPECT_EQ(recordedMessages()[1].text, "Successfully Decrypted!!");
        ASSERT_EQ(readBytes(folder_.path("image.dat")).size(), 8 + kImageWidth * kImageHeight * 4);
        ASSERT_EQ(readBytes(folder_.path("sound.dat")).size(), 8 + kSoundFrames * 2 * 2);
    }

    const ScratchFolder& folder() const { return folder_; }

private:
    void encrypt(int mode, const std::string& source, const std::string& target)
    {
        app_.encryptMode = mode;
        ASSERT_TRUE(setPathText(app_.encryptSourcePath, folder_.path(source)));
        ASSERT_TRUE(setPathText(app_.encryptTargetPath, folder_.path(target)));
        app_.runEncrypt();
        ASSERT_TRUE(driver_.framesUntil([this] { return !app_.converting(); }));
    }

    void decrypt(int mode, const std::string& source, const std::string& target)
    {
        app_.decryptMode = mode;
        ASSERT_TRUE(setPathText(app_.decryptSourcePath, folder_.path(source)));
        ASSERT_TRUE(setPathText(app_.decryptTargetPath, folder_.path(target)));
        app_.runDecrypt();
        ASSERT_TRUE(driver_.framesUntil([this] { return !app_.converting(); }));
    }

    ScratchFolder folder_;
    ImGuiDriver driver_;
    ConverterApp app_;
};

// Every conversion releases what it took: after a warm-up (SFML's and the codecs' one-time
// tables, the allocator's first arenas) three hundred rounds of all four conversions leave the
// resident size where it was. The slack covers the allocator keeping freed pages (the size
// swings by up to 0.7 MiB from round to round); keeping one round's image (12 KiB) or sound
// (8.6 KiB) would add 3.5 or 2.5 MiB.
TEST(LongUse, residentMemoryStaysFlat)
{
    constexpr int kWarmUpRounds = 20;
    constexpr int kRounds = 300;
    constexpr std::uint64_t kSlackBytes = 2 << 20;
    Session session;
    for (int i = 0; i < kWarmUpRounds; ++i)
        ASSERT_NO_FATAL_FAILURE(session.round(i));
    const std::uint64_t before = residentBytes();
    for (int i = 0; i < kRounds; ++i)
        ASSERT_NO_FATAL_FAILURE(session.round(i));
    const std::uint64_t after = residentBytes();
    RecordProperty("residentBefore", std::to_string(before));
    RecordProperty("residentAfter", std::to_string(after));
#ifdef OK_SANITIZED_ALLOCATOR
    // AddressSanitizer holds freed blocks in its quarantine (256 MiB), so the resident size
    // grows by design; LeakSanitizer checks this run for leaks when the process ends instead.
    static_cast<void>(kSlackBytes);
#else
    EXPECT_LE(after, before + kSlackBytes) << "grew by " << (after - before) << " bytes over " << kRounds << " rounds";
#endif
}

// The short run that valgrind checks for leaks (and LeakSanitizer in the sanitizer build): the
// same rounds, each leaving only its sources and its targets behind.
TEST(LongUse, everyRoundLeavesOnlyItsFiles)
{
    constexpr int kRounds = 30;
    Session session;
    for (int i = 0; i < kRounds; ++i)
        ASSERT_NO_FATAL_FAILURE(session.round(i));
    EXPECT_EQ(entriesOf(session.folder()), (std::set<std::string>{"back.flac", "back.ogg", "back.png", "back.wav",
                                                                 "image.dat", "image.png", "sound.dat", "sound.wav"}));
}

}  // namespace
