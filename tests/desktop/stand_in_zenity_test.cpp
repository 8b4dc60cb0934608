// The desktop services against a stand-in zenity placed first on PATH: it records how it was
// started and answers as each test scripts it.

#include "played_sound.hpp"
#include "test_support.hpp"

#include "desktop/desktop_services.hpp"
#include "imgui_sfml/imgui_sfml.hpp"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Window.hpp>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Answers with the bytes of "answer" and exits with the status in "code" ("kill" dies by a
// signal); "send-key" makes it type into our window first, as a person would while it is open.
const char* const kStandIn = R"(#!/bin/sh
d="$(dirname "$0")/.."
fds=$(find /proc/$$/fd -mindepth 1 -printf '%f %l\n')
printf '%s\n' "$fds" > "$d/fds"
printf '%s\0' "$@" > "$d/argv"
[ -e "$OK_PLAYED_SOUND" ] && : > "$d/sound-while-open"
env -0 > "$d/env"
locale charmap > "$d/charmap" 2>/dev/null
readlink /proc/$$/fd/0 > "$d/stdin"
if [ -f "$d/send-key" ]; then
  for a in "$@"; do case "$a" in --attach=*) xdotool key --window "${a#--attach=}" b ;; esac; done
  sleep 0.3
fi
[ -f "$d/answer" ] && cat "$d/answer"
code=$(cat "$d/code" 2>/dev/null || echo 0)
[ "$code" = kill ] && kill -KILL $$
exit "$code"
)";

// Splits on every separator and keeps empty pieces in the middle, but getline yields nothing after
// a final separator. For example, "a\0b\0" gives {"a", "b"}, "a\0\0b" gives {"a", "", "b"}, and an
// empty text gives no parts.
std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

class StandInZenityTest : public testing::Test {
protected:
    StandInZenityTest()
    {
        fs::create_directories(bin);
        fs::create_directories(home);
        writeFile(picked, "x");
        writeFile(bin / "zenity", kStandIn);
        // Without execute permission the script could not be run from PATH. This call replaces all
        // other permission bits with owner read, write and execute.
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        writeFile(home / ".asoundrc", recordingAsoundrc());
        env.set("HOME", home.string());
        env.set("CANBERRA_DRIVER", "alsa");
        env.set("OK_PLAYED_SOUND", playedSoundFile().string());
        env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
        env.set("LANG", "C.UTF-8");
        env.unset("LC_ALL");
        env.unset("LC_CTYPE");
    }

    // Also forgets what the previous run recorded, so a run that never happened cannot pass.
    void answer(const std::string& output, const std::string& code)
    {
        for (const char* record : {"argv", "env", "charmap", "stdin", "fds", "sound-while-open"})
            fs::remove(dir.path() / record);
        // The script prints the answer file verbatim and exits with the status in the code file.
        // The status is read anew on every run, so each call here scripts exactly the next dialog.
        writeFile(dir.path() / "answer", output);
        writeFile(dir.path() / "code", code);
    }

    // The stand-in's arguments after its name.
    std::vector<std::string> recordedArguments() const { return splitAt(readFile(dir.path() / "argv"), '\0'); }

    // The env record holds NUL-separated name=value entries. Matching the prefix with its "="
    // keeps "LANG" from matching an entry such as "LANGUAGE=...". The result is nullopt when the
    // child did not have the variable, or when the child never wrote the record.
    std::optional<std::string> recordedVariable(const std::string& name) const
    {
        for (const std::string& entry : splitAt(readFile(dir.path() / "env"), '\0')) {
            if (entry.rfind(name + "=", 0) == 0)
                return entry.substr(name.size() + 1);
        }
        return std::nullopt;
    }

    std::string attachArgument() const { return "--attach=" + std::to_string(window.getSystemHandle()); }

    TempDir dir;
    fs::path bin = dir.path() / "bin";
    fs::path home = dir.path() / "home";
    fs::path picked = dir.path() / "picked";
    ScopedEnvironment env;
    sf::Window window{sf::VideoMode(100, 100), "Desktop test"};
};

// The expected vector fixes both the argument count and the argument order.
TEST_F(StandInZenityTest, ChooseFileAsksForOneFileOfAnyNameAttachedToOurWindow)
{
    answer(picked.string() + "\n", "0");
    chooseFile(window);
    EXPECT_EQ(recordedArguments(),
              (std::vector<std::string>{"--file-selection", "--file-filter=All Files | *", attachArgument()}));
}

// The answer call inside the loop clears the previous run's records, so each kind is checked
// against its own run only.
TEST_F(StandInZenityTest, MessageBoxOfEachKindShowsTextAndCaptionAsGivenAttachedToOurWindow)
{
    const std::vector<std::pair<MessageKind, std::string>> kinds = {{MessageKind::Error, "--error"},
                                                                    {MessageKind::Information, "--info"}};
    // Besides the caption and text, the expected vector requires "--no-markup", so zenity must not
    // read the text as markup.
    for (const auto& [kind, option] : kinds) {
        answer("", "0");
        showMessage(window, "Successfully Encrypted!!", "Info", kind);
        EXPECT_EQ(recordedArguments(), (std::vector<std::string>{option, "--title=Info",
                                                                 "--text=Successfully Encrypted!!", "--no-markup",
                                                                 attachArgument()}))
            << option;
    }
}

// A path is returned only when the exit status is 0, the named path exists, and it is not a
// folder. Only one final line feed is stripped, so "ends in newline\n" followed by a line feed
// returns the name with its own newline kept. Output without any final line feed is still
// accepted. Empty output, a lone line feed, a missing file or a folder gives "", and so does exit
// 1, exit 5 or death by SIGKILL even when an existing file was printed.
TEST_F(StandInZenityTest, ChooseFileReturnsAnExistingFileNamedByASuccessfulExitOnly)
{
    // The name mixes non-ASCII bytes, spaces, quotes and shell characters, so it fails if any of
    // them is altered or interpreted on the way back.
    const fs::path unusual =
        dir.path() / "a folder" / "\xC3\xBCnic\xC3\xB6" "de \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 $x'\"*.png";
    const fs::path endsInNewline = dir.path() / "ends in newline\n";
    fs::create_directories(unusual.parent_path());
    writeFile(unusual, "x");
    writeFile(endsInNewline, "x");
    struct Case {
        std::string output;
        std::string code;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {unusual.string() + "\n", "0", unusual.string()},
        {unusual.string(), "0", unusual.string()},
        {endsInNewline.string() + "\n", "0", endsInNewline.string()},
        {"", "0", ""},
        {"\n", "0", ""},
        {(dir.path() / "typed but missing").string() + "\n", "0", ""},
        {unusual.parent_path().string() + "\n", "0", ""},
        {picked.string() + "\n", "1", ""},
        {picked.string() + "\n", "5", ""},
        {picked.string() + "\n", "kill", ""},
    };
    // The failure message names the exit code and the answer, so a failing row can be found in the
    // table.
    for (const Case& c : cases) {
        answer(c.output, c.code);
        EXPECT_EQ(chooseFile(window), c.expected) << "exit " << c.code << ", answer " << c.output;
    }
}

// The working folder is moved to an empty folder first. If a shell ran any part of the caption or
// text, its "touch" would leave a file there. The old working folder is restored before the
// checks.
TEST_F(StandInZenityTest, CaptionAndTextReachZenityAsOneLiteralArgumentEachAndRunNothing)
{
    const fs::path work = dir.path() / "work";
    fs::create_directories(work);
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    const std::string caption = "$(touch x) <b>&amp;";
    const std::string text = "`touch y`; $(touch x) <b>&amp;</b> 'q\" \\ * ~\nsecond line";
    answer("", "0");
    showMessage(window, text, caption, MessageKind::Error);
    fs::current_path(previous);

    const std::vector<std::string> arguments = recordedArguments();
    // Five arguments means the option, title, text, "--no-markup" and the attach argument. The
    // text, including its line feed, must therefore stay one argument.
    ASSERT_EQ(arguments.size(), 5u);
    EXPECT_EQ(arguments[1], "--title=" + caption);
    EXPECT_EQ(arguments[2], "--text=" + text);
    EXPECT_TRUE(fs::is_empty(work)) << "a shell ran part of the caption or text";
}

TEST_F(StandInZenityTest, ZenityReadsNothingFromUsAndInheritsNoPipeEndOfOurs)
{
    answer(picked.string() + "\n", "0");
    chooseFile(window);
    EXPECT_EQ(readFile(dir.path() / "stdin"), "/dev/null\n");
    // Lines of "<fd> <target>"; both ends of a pipe have the same target.
    std::map<std::string, std::string> targets;
    // The fds record is written with one trailing line feed, which splitAt drops, so every line is
    // one "fd target" pair.
    for (const std::string& line : splitAt(readFile(dir.path() / "fds"), '\n'))
        targets[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    // If fd 1 was not recorded, operator[] inserts an empty target, and the prefix assertion then
    // fails instead of the test reading garbage.
    const std::string answerPipe = targets["1"];
    ASSERT_EQ(answerPipe.rfind("pipe:", 0), 0u) << answerPipe;
    const auto sameTarget = [&answerPipe](const auto& entry) { return entry.second == answerPipe; };
    // The count includes fd 1 itself, so 1 means no other descriptor of the child points at the
    // same pipe.
    EXPECT_EQ(std::count_if(targets.begin(), targets.end(), sameTarget), 1) << "another end of the answer pipe leaked";
}

// Each row gives our LANG, LC_ALL and LC_CTYPE, then what the child must get for LC_ALL and
// LC_CTYPE, while LANG must reach it unchanged. For example, LANG=C alone gives the child
// LC_CTYPE=C.UTF-8, and LANG=C.UTF-8 alone adds nothing. With LC_ALL=C, LC_ALL itself becomes
// C.UTF-8, because LC_ALL overrides LC_CTYPE. In every row the child's charmap must be UTF-8.
TEST_F(StandInZenityTest, ZenityRunsInAUtf8LocaleWhateverOursIs)
{
    struct Case {
        std::optional<std::string> lang, lcAll, lcCtype;
        std::optional<std::string> childLcAll, childLcCtype;
    };
    const std::optional<std::string> unset;
    const std::vector<Case> cases = {
        {"C", unset, unset, unset, "C.UTF-8"},
        {unset, unset, unset, unset, "C.UTF-8"},
        {"POSIX", unset, "C", unset, "C.UTF-8"},
        {"C.UTF-8", unset, unset, unset, unset},
        {"C", unset, "C.UTF-8", unset, "C.UTF-8"},
        {"C.UTF-8", "C", unset, "C.UTF-8", unset},
        // A locale that is not installed: the child would fall back to plain C for everything.
        {"xx_YY.UTF-8", unset, unset, "C.UTF-8", unset},
    };
    // OK_MARKER shows that the rest of our environment is still passed on while the locale
    // variables are adjusted.
    env.set("OK_MARKER", "copied");
    for (const Case& c : cases) {
        // Both branches of the conditional return void. Going through env means every row's change
        // is undone after the test.
        const auto apply = [this](const char* name, const std::optional<std::string>& value) {
            value ? env.set(name, *value) : env.unset(name);
        };
        apply("LANG", c.lang);
        apply("LC_ALL", c.lcAll);
        apply("LC_CTYPE", c.lcCtype);
        answer(picked.string() + "\n", "0");
        chooseFile(window);
        const std::string row = "LANG=" + c.lang.value_or("(unset)") + " LC_ALL=" + c.lcAll.value_or("(unset)") +
                                " LC_CTYPE=" + c.lcCtype.value_or("(unset)");
        EXPECT_EQ(recordedVariable("LC_ALL"), c.childLcAll) << row;
        EXPECT_EQ(recordedVariable("LC_CTYPE"), c.childLcCtype) << row;
        EXPECT_EQ(recordedVariable("LANG"), c.lang) << row;
        EXPECT_EQ(recordedVariable("OK_MARKER"), "copied") << row;
        EXPECT_EQ(readFile(dir.path() / "charmap"), "UTF-8\n") << row;
    }
}

// The two cases are no zenity on PATH at all, and a zenity that exits 127. Both must give an empty
// path. They must also write exactly one newline-terminated line naming zenity and quoting the
// caption and text as "Caption: text".
TEST_F(StandInZenityTest, ZenityThatCannotBeStartedGivesNoPathAndOneLineOnStandardError)
{
    const fs::path empty = dir.path() / "empty";
    fs::create_directories(empty);
    struct Case {
        const char* how;
        std::string path;
    };
    // The second is how a C library that execs after forking reports a missing program.
    const std::vector<Case> cases = {{"not on PATH", empty.string()},
                                     {"exit 127", bin.string() + ":" + std::getenv("PATH")}};
    for (const Case& c : cases) {
        env.set("PATH", c.path);
        // The printed path must be ignored when the status is 127. In the "not on PATH" case the
        // script never runs, so the answer only matters for the second case.
        answer(picked.string() + "\n", "127");
        EXPECT_EQ(chooseFile(window), "") << c.how;

        testing::internal::CaptureStderr();
        showMessage(window, "Successfully Encrypted!!", "Info", MessageKind::Information);
        const std::string written = testing::internal::GetCapturedStderr();
        // Exactly one line feed, which must also be the last byte, means a single complete line.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << c.how << ": " << written;
        EXPECT_TRUE(!written.empty() && written.back() == '\n') << c.how;
        EXPECT_NE(written.find("zenity"), std::string::npos) << c.how << ": " << written;
        EXPECT_NE(written.find("\"Info: Successfully Encrypted!!\""), std::string::npos) << c.how << ": " << written;
    }
}

TEST_F(StandInZenityTest, ShownMessageWritesNothingOnStandardError)
{
    answer("", "0");
    testing::internal::CaptureStderr();
    showMessage(window, "Successfully Encrypted!!", "Info", MessageKind::Information);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(StandInZenityTest, BeepOfTheBoxKindFollowsTheBox)
{
    const std::vector<std::pair<MessageKind, std::string>> kinds = {{MessageKind::Error, "dialog-error"},
                                                                    {MessageKind::Information, "dialog-information"}};
    for (const auto& [kind, eventId] : kinds) {
        const std::string expected = themeSoundSamples(eventId);
        // Without the theme's samples there would be nothing to compare against, so the test stops
        // here.
        ASSERT_FALSE(expected.empty()) << "sound theme has no " << eventId;
        fs::remove(playedSoundFile());
        answer("", "0");
        showMessage(window, "Something", "Caption", kind);
        EXPECT_FALSE(fs::exists(dir.path() / "sound-while-open")) << eventId << " played while the box was open";
        // recordedSamples is given the expected length and a five-second limit, and its result
        // must equal the theme's samples exactly.
        EXPECT_TRUE(recordedSamples(playedSoundFile(), expected.size(), std::chrono::seconds(5)) == expected)
            << eventId << " did not land in " << playedSoundFile();
    }
}

TEST_F(StandInZenityTest, InputThatArrivedWhileTheDialogWasOpenDoesNotReachTheWidgets)
{
    sf::RenderWindow renderWindow(sf::VideoMode(100, 100), "Desktop test");
    ASSERT_TRUE(ImGui::SFML::Init(renderWindow, true));
    sf::Event press{};
    press.type = sf::Event::KeyPressed;
    press.key.code = sf::Keyboard::Space;
    ImGui::SFML::ProcessEvent(press);
    ImGui::SFML::Update(renderWindow, sf::milliseconds(10));
    ImGui::EndFrame();
    EXPECT_TRUE(ImGui::GetIO().KeysDown[sf::Keyboard::Space]);

    writeFile(dir.path() / "send-key", "");
    answer(picked.string() + "\n", "0");
    // What the frame loop does after a frame that a dialog held up.
    const DialogResult chosen = runFileChooser(renderWindow);
    EXPECT_EQ(chosen.path, picked.string());
    // ReleaseInput models the step after a frame that a dialog held up, so the test stops if no
    // dialog ran.
    ASSERT_TRUE(chosen.dialogRan());
    ImGui::SFML::ReleaseInput(renderWindow);

    sf::Event event;
    bool keyArrived = false;
    // The whole queue is drained so that every event is checked, not just the first one.
    while (renderWindow.pollEvent(event))
        keyArrived = keyArrived || event.type == sf::Event::KeyPressed;
    EXPECT_FALSE(keyArrived) << "a key typed into our window while the dialog was open is still queued";
    ImGui::SFML::Update(renderWindow, sf::milliseconds(10));
    EXPECT_FALSE(ImGui::GetIO().KeysDown[sf::Keyboard::Space]) << "a key held when the dialog opened is still held";
    ImGui::EndFrame();
    ImGui::SFML::Shutdown();
}

}  // namespace
