// The desktop services with the real kdialog on a KDE desktop in the test's Xvfb, driven by
// xdotool as a person would use them. What a box shows is compared, pixel for pixel, with a box
// that kdialog shows when run by hand with the plain text: plain text is what a person reads.

#include "dialog_driving.hpp"
#include "played_sound.hpp"
#include "test_support.hpp"
#include "x_server.hpp"

#include "desktop/desktop_services.hpp"

#include <SFML/Window/Window.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

fs::path artifactFolder(const fs::path& fallback)
{
    const char* folder = std::getenv("OK_DESKTOP_ARTIFACTS");
    const fs::path chosen = folder != nullptr && *folder != '\0' ? fs::path(folder) : fallback;
    fs::create_directories(chosen);
    return chosen;
}

// A picture of the window once two pictures in a row agree, so a box still being drawn is not
// taken; false if it never settled.
bool settledShot(const std::string& window, const fs::path& png)
{
    // Away from every button, so no hover highlight differs between two boxes.
    succeeds("timeout 5 xdotool mousemove 1279 1023");
    succeeds("timeout 5 xdotool windowfocus --sync " + window);
    const std::string previous = png.string() + ".previous.png";
    const std::string grab = "timeout 10 import -window " + window + " ";
    if (!succeeds(grab + shellQuoted(previous)))
        return false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!succeeds(grab + shellQuoted(png.string())))
            return false;
        if (succeeds("compare -metric AE " + shellQuoted(previous) + " " + shellQuoted(png.string()) +
                     " null: 2>/dev/null"))
            return fs::remove(previous);
        fs::rename(png, previous);
    }
    return false;
}

bool samePixels(const fs::path& a, const fs::path& b)
{
    return succeeds("compare -metric AE " + shellQuoted(a.string()) + " " + shellQuoted(b.string()) +
                    " null: 2>/dev/null");
}

// Presses Return on a message box, again if the key got lost under load, until it has closed.
bool closeWithReturn(const std::string& box)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (focusAndPress(box, "Return") && windowCloses(box))
            return true;
    }
    return false;
}

std::string boxSearch(const std::string& caption)
{
    return "--name " + shellQuoted("^" + caption + "$");
}

std::string windowClass(const std::string& window)
{
    const std::string line = runCommand("timeout 5 xprop -id " + window + " WM_CLASS");
    return line.substr(line.find('=') + 1);
}

class RealKdialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (runCommand("command -v kdialog").empty())
            GTEST_SKIP() << "kdialog is not installed";
        fs::create_directories(home);
        fs::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        writeFile(home / ".asoundrc", recordingAsoundrc());
        env.set("HOME", home.string());
        env.set("XDG_CURRENT_DESKTOP", "KDE");
        env.set("XDG_RUNTIME_DIR", runtime.string());
        env.set("QT_QPA_PLATFORM", "xcb");
        env.set("LANG", "C.UTF-8");
        env.unset("LC_ALL");
        env.unset("LC_CTYPE");
        env.set("CANBERRA_DRIVER", "alsa");
    }

    // The picture of the box that kdialog shows for the plain text when run by hand, closed
    // with Return; false if it did not appear.
    bool referenceShot(const std::string& option, const std::string& text, const std::string& caption,
                       const fs::path& png)
    {
        std::thread byHand([&] {
            runCommand("exec kdialog " + option + " " + shellQuoted(text) + " --title " + shellQuoted(caption) +
                       " 2>>" + shellQuoted((dir.path() / "by-hand.log").string()));
        });
        const std::string box = firstWindow(boxSearch(caption));
        const bool shot = !box.empty() && settledShot(box, png);
        if (box.empty() || !closeWithReturn(box))
            terminateOwnChildren("kdialog");
        byHand.join();
        EXPECT_TRUE(shot) << "kdialog run by hand wrote: " << readFile(dir.path() / "by-hand.log");
        return shot;
    }

    TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path runtime = dir.path() / "runtime";
    fs::path artifacts = artifactFolder(dir.path() / "artifacts");
    ScopedEnvironment env;
    sf::Window window{sf::VideoMode(100, 100), "Desktop test"};
};

TEST_F(RealKdialogTest, ErrorBoxTitledErrorBelongsToOurWindowClosesOnReturnAndThenBeeps)
{
    const std::string expectedSound = themeSoundSamples("dialog-error");
    ASSERT_FALSE(expectedSound.empty()) << "the freedesktop sound theme is not installed";
    const fs::path& wav = playedSoundFile();
    fs::remove(wav);
    const std::string text = "File Not Exist (or) File Type is Not Supported as Image File Type!!";
    const fs::path ours = artifacts / "kdialog-error-box.png";
    std::string box, name, boxClass;
    unsigned long owner = 0;
    bool soundWhileOpen = true;
    bool shot = false;
    bool stuck = false;
    testing::internal::CaptureStderr();
    whileDriving(
        "kdialog",
        [&] {
            box = firstWindow(boxSearch("Error"));
            if (box.empty())
                return false;
            name = windowName(box);
            boxClass = windowClass(box);
            owner = transientFor(box);
            shot = settledShot(box, ours);
            soundWhileOpen = fs::exists(wav);
            return closeWithReturn(box);
        },
        [&] {
            showMessage(window, text, "Error", MessageKind::Error);
            return true;
        },
        stuck);
    const std::string written = testing::internal::GetCapturedStderr();

    ASSERT_FALSE(box.empty()) << "no kdialog box titled Error appeared; kdialog wrote: " << written;
    EXPECT_EQ(name, "Error");
    EXPECT_EQ(boxClass, " \"kdialog\", \"kdialog\"\n");
    EXPECT_FALSE(stuck) << "the box did not close on Return";
    EXPECT_EQ(owner, window.getSystemHandle()) << "the box is not transient for our window";
    EXPECT_FALSE(soundWhileOpen) << "the beep came before the box was dismissed";
    EXPECT_TRUE(recordedSamples(wav, expectedSound.size(), std::chrono::seconds(5)) == expectedSound)
        << "the dialog-error sound did not land in " << wav;
    EXPECT_EQ(written.find("Unknown option"), std::string::npos) << written;

    ASSERT_TRUE(shot) << "the box never settled for a picture";
    const fs::path byHand = artifacts / "kdialog-error-box-by-hand.png";
    ASSERT_TRUE(referenceShot("--error", text, "Error", byHand));
    EXPECT_TRUE(samePixels(ours, byHand)) << ours << " shows other text than " << byHand;
}

// The pictures tell texts apart that differ in one character.
TEST_F(RealKdialogTest, PicturesOfTwoBoxesDifferInOneCharacter)
{
    const fs::path full = artifacts / "kdialog-full-stop.png";
    const fs::path comma = artifacts / "kdialog-comma.png";
    ASSERT_TRUE(referenceShot("--error", "Failed To Encrypt.", "Information", full));
    ASSERT_TRUE(referenceShot("--error", "Failed To Encrypt,", "Information", comma));
    EXPECT_FALSE(samePixels(full, comma));
}

struct LiteralCase {
    const char* name;
    std::string text;
    const char* caption;
    MessageKind kind;
};

void PrintTo(const LiteralCase& literal, std::ostream* out)
{
    *out << literal.name << ": \"" << literal.caption << "\" box";
}

class LiteralTextTest : public RealKdialogTest, public testing::WithParamInterface<LiteralCase> {};

// Every character of the message is shown as the plain text shows it: markup characters, runs
// of spaces, line breaks and non-ASCII letters included.
TEST_P(LiteralTextTest, BoxShowsTheTextAsPlainText)
{
    const LiteralCase& c = GetParam();
    const fs::path ours = artifacts / (std::string("kdialog-literal-") + c.name + ".png");
    std::string box;
    bool shot = false;
    bool stuck = false;
    whileDriving(
        "kdialog",
        [&] {
            box = firstWindow(boxSearch(c.caption));
            shot = !box.empty() && settledShot(box, ours);
            return !box.empty() && closeWithReturn(box);
        },
        [&] {
            showMessage(window, c.text, c.caption, c.kind);
            return true;
        },
        stuck);
    ASSERT_FALSE(box.empty()) << "no kdialog box titled " << c.caption << " appeared";
    EXPECT_FALSE(stuck) << "the box did not close on Return";
    ASSERT_TRUE(shot) << "the box never settled for a picture";

    const fs::path byHand = artifacts / (std::string("kdialog-literal-") + c.name + "-by-hand.png");
    ASSERT_TRUE(referenceShot(c.kind == MessageKind::Error ? "--error" : "--msgbox", c.text, c.caption, byHand));
    EXPECT_TRUE(samePixels(ours, byHand)) << ours << " shows other text than " << byHand;
}

// The last text is plain text for Qt too, with "<" not starting a tag, so kdialog run by hand shows
// it as it is.
INSTANTIATE_TEST_SUITE_P(
    Messages, LiteralTextTest,
    testing::Values(
        LiteralCase{"NotAnImage", "File Not Exist (or) File Type is Not Supported as Image File Type!!", "Error",
                    MessageKind::Error},
        LiteralCase{"FailedToEncrypt", "Failed To Encrypt.", "Information", MessageKind::Error},
        LiteralCase{"SuccessfullyEncrypted", "Successfully Encrypted!!", "Info", MessageKind::Information},
        LiteralCase{"FailedToDecrypt", "Failed To Decrypt..", "Information", MessageKind::Error},
        LiteralCase{"SuccessfullyDecrypted", "Successfully Decrypted!!", "Info", MessageKind::Information},
        LiteralCase{"MarkupAndPath",
                    "Saved  to /tmp/gr\xC3\xB6\xC3\x9F" "e & \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1/a<b \"c\".png\n"
                    "  second line &amp;",
                    "Info", MessageKind::Information}),
    [](const testing::TestParamInfo<LiteralCase>& info) { return std::string(info.param.name); });

// Types the path into the file name field, which has the focus when the dialog opens, and accepts
// it. A try whose keys got lost under load leaves the dialog open and is repeated.
bool enterPath(const std::string& dialog, const std::string& path)
{
    const std::string xdotool = "LC_ALL=C.UTF-8 timeout 10 xdotool ";
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!focusAndPress(dialog, "ctrl+a") ||
            !succeeds(xdotool + "type --window " + dialog + " --delay 20 " + shellQuoted(path)) ||
            !succeeds("sleep 0.5") || !focusAndPress(dialog, "Return"))
            return false;
        if (windowCloses(dialog))
            return true;
    }
    return false;
}

TEST_F(RealKdialogTest, FileDialogBelongsToOurWindowAndReturnsATypedPathByteForByteInAnyLocale)
{
    const fs::path file = dir.path() / "pick me \xC3\xA9\xC3\xBC \xCE\xA9.txt";
    writeFile(file, "x");
    addToKeymap({"eacute", "udiaeresis", "Greek_OMEGA"});
    for (const char* lang : {"C.UTF-8", "C"}) {
        env.set("LANG", lang);
        std::string name;
        unsigned long owner = 0;
        bool stuck = false;
        const std::string chosen = whileDriving(
            "kdialog",
            [&] {
                const std::string dialog = firstWindow("--class '^kdialog$'");
                if (dialog.empty())
                    return false;
                name = windowName(dialog);
                owner = transientFor(dialog);
                settledShot(dialog, artifacts / (std::string("kdialog-file-dialog-") + lang + ".png"));
                return enterPath(dialog, file.string());
            },
            [&] { return chooseFile(window); }, stuck);
        EXPECT_EQ(name, "Open File") << "LANG=" << lang;
        EXPECT_EQ(owner, window.getSystemHandle()) << "LANG=" << lang << ": not transient for our window";
        EXPECT_FALSE(stuck) << "LANG=" << lang << ": the dialog did not take the typed path";
        EXPECT_EQ(chosen, file.string()) << "LANG=" << lang;
    }
}

}  // namespace
