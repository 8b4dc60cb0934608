// The desktop services with the real zenity in the test's Xvfb, driven by xdotool as a person
// would use them.

#include "dialog_driving.hpp"
#include "played_sound.hpp"
#include "test_support.hpp"
#include "x_server.hpp"

#include "desktop/desktop_services.hpp"

#include <SFML/Window/Window.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace fs = std::filesystem;

namespace {

// Types path into the location bar of the open file dialog and accepts it. A try whose keys got
// lost under load leaves the dialog open and is repeated.
bool enterPath(const std::string& dialog, const std::string& path)
{
    // xdotool runs under a UTF-8 locale whatever LANG the test set, so the non-ASCII path is typed
    // as given.
    const std::string xdotool = "LC_ALL=C.UTF-8 timeout 10 xdotool ";
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Ctrl+L brings up the location bar and Ctrl+A selects any text already in it, so the
        // typed path replaces it. The sleeps give the dialog time to react between steps. Any
        // failing command ends the attempt with false at once.
        if (!focusAndPress(dialog, "ctrl+l") ||
            !succeeds("sleep 0.3; " + xdotool + "key --window " + dialog + " ctrl+a") ||
            !succeeds(xdotool + "type --window " + dialog + " " + shellQuoted(path)) ||
            !succeeds("sleep 0.5; " + xdotool + "key --window " + dialog + " Return"))
            return false;
        // A dialog that stays open means keys were lost, and the whole sequence is retyped, at
        // most three times.
        if (windowCloses(dialog))
            return true;
    }
    return false;
}

class RealZenityTest : public testing::Test {
protected:
    // HOME points at a temporary home whose .asoundrc routes ALSA's default device to the
    // recording file. NO_AT_BRIDGE and the memory GSettings backend keep GTK from the
    // accessibility bus and from stored settings. CANBERRA_DRIVER selects libcanberra's ALSA
    // driver, so the beep goes through that .asoundrc.
    void SetUp() override
    {
        if (runCommand("command -v zenity").empty())
            GTEST_SKIP() << "zenity is not installed";
        fs::create_directories(home);
        writeFile(home / ".asoundrc", recordingAsoundrc());
        env.set("HOME", home.string());
        env.set("NO_AT_BRIDGE", "1");
        env.set("GSETTINGS_BACKEND", "memory");
        env.set("LANG", "C.UTF-8");
        env.unset("LC_ALL");
        env.unset("LC_CTYPE");
        env.set("CANBERRA_DRIVER", "alsa");
    }

    TempDir dir;
    fs::path home = dir.path() / "home";
    ScopedEnvironment env;
    sf::Window window{sf::VideoMode(100, 100), "Desktop test"};
};

TEST_F(RealZenityTest, InfoBoxBelongsToOurWindowClosesOnReturnAndThenBeeps)
{
    const std::string expectedSound = themeSoundSamples("dialog-information");
    ASSERT_FALSE(expectedSound.empty()) << "the freedesktop sound theme is not installed";
    const fs::path& wav = playedSoundFile();
    // The file is shared by every test in the process, so it is removed to make any sound found
    // later belong to this test.
    fs::remove(wav);
    std::string box;
    unsigned long owner = 0;
    // Starts true, so a box that never appears also fails the check on the beep.
    bool soundWhileOpen = true;
    bool stuck = false;
    whileDriving(
        "zenity",
        [&] {
            box = firstWindow("--name '^Info$'");
            if (box.empty())
                return false;
            owner = transientFor(box);
            // Checked while the box is still open, before Return is pressed.
            soundWhileOpen = fs::exists(wav);
            return focusAndPress(box, "Return");
        },
        [&] {
            showMessage(window, "Successfully Encrypted!!", "Info", MessageKind::Information);
            return true;
        },
        stuck);

    ASSERT_FALSE(box.empty()) << "no box titled Info appeared";
    EXPECT_FALSE(stuck) << "the box did not close on Return";
    EXPECT_EQ(owner, window.getSystemHandle()) << "the box is not transient for our window";
    EXPECT_FALSE(soundWhileOpen) << "the beep came before the box was dismissed";
    // Waits up to 5 s for as many bytes as the theme sound holds, then compares them byte for
    // byte.
    EXPECT_TRUE(recordedSamples(wav, expectedSound.size(), std::chrono::seconds(5)) == expectedSound)
        << "the dialog-information sound did not land in " << wav;
}

TEST_F(RealZenityTest, FileDialogReturnsATypedPathByteForByteInAnyLocale)
{
    const fs::path file = dir.path() / "pick me \xC3\xA9\xC3\xBC \xE6\x97\xA5.txt";
    writeFile(file, "x");
    // The keysyms needed for the name's non-ASCII characters are added, so that xdotool can type
    // them.
    addToKeymap({"eacute", "udiaeresis", "U65E5"});
    // In plain C zenity would print each non-ASCII character as '?'.
    for (const char* lang : {"C.UTF-8", "C"}) {
        // The second pass, under LANG=C, checks that chooseFile still returns the path's bytes
        // unchanged.
        env.set("LANG", lang);
        bool stuck = false;
        const std::string chosen = whileDriving(
            "zenity",
            [&] {
                const std::string dialog = firstWindow("--class '^zenity$'");
                return !dialog.empty() && enterPath(dialog, file.string());
            },
            [&] { return chooseFile(window); }, stuck);
        EXPECT_FALSE(stuck) << "LANG=" << lang << ": the dialog did not take the typed path";
        EXPECT_EQ(chosen, file.string()) << "LANG=" << lang;
    }
}

}  // namespace
