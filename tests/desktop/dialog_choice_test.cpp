// Which dialog program runs, with which arguments, and what happens when there is none.

#include "test_support.hpp"

#include "desktop/desktop_services.hpp"
#include "desktop/dialog_choice_linux.hpp"
#include "support/imgui_driver.hpp"

#include <SFML/Window/Window.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PickCase {
    const char* desktop;
    bool zenity;
    bool kdialog;
    DialogProgram expected;
};

}  // namespace

TEST(DialogChoice, KdialogOnKdeWhenThereOtherwiseZenityOtherwiseKdialog)
{
    const std::vector<PickCase> cases = {
        {"KDE", true, true, DialogProgram::Kdialog},
        {"KDE", true, false, DialogProgram::Zenity},
        {"KDE", false, false, DialogProgram::None},
        {"ubuntu:KDE", true, true, DialogProgram::Kdialog},
        {"GNOME", true, true, DialogProgram::Zenity},
        {"GNOME", false, true, DialogProgram::Kdialog},
        {"", true, true, DialogProgram::Zenity},
        {"", false, true, DialogProgram::Kdialog},
        {"XFCE", false, false, DialogProgram::None},
    };
    for (const PickCase& c : cases)
        EXPECT_EQ(pickDialogProgram(c.desktop, c.zenity, c.kdialog), c.expected)
            << c.desktop << " zenity=" << c.zenity << " kdialog=" << c.kdialog;
}

TEST(DialogChoice, KdialogArgumentsForEachRequest)
{
    EXPECT_EQ(fileChooserArguments(DialogProgram::Kdialog, 4242, "/home/me/assets"),
              (std::vector<std::string>{"kdialog", "--getopenfilename", "/home/me/assets", "All Files (*)", "--title",
                                        "Open File", "--attachto", "4242"}));
    EXPECT_EQ(messageArguments(DialogProgram::Kdialog, 7, "Failed To Decrypt..", "Information", MessageKind::Error),
              (std::vector<std::string>{"kdialog", "--error", "<qt>Failed To Decrypt..</qt>", "--title", "Information",
                                        "--attachto", "7"}));
    EXPECT_EQ(messageArguments(DialogProgram::Kdialog, 7, "Successfully Encrypted!!", "Info", MessageKind::Information)[1],
              "--msgbox");
}

TEST(DialogChoice, KdialogShowsMarkupLiterally)
{
    const std::vector<std::string> arguments =
        messageArguments(DialogProgram::Kdialog, 1, "<b>a & b</b>\nnext", "Caption", MessageKind::Information);
    EXPECT_EQ(arguments[2], "<qt>&lt;b&gt;a &amp; b&lt;/b&gt;<br>next</qt>");
}

// The desktop services against a stand-in kdialog on a KDE desktop.
class StandInKdialogTest : public testing::Test {
protected:
    StandInKdialogTest()
    {
        fs::create_directories(bin);
        writeFile(picked, "x");
        writeFile(bin / "kdialog", "#!/bin/sh\nd=\"$(dirname \"$0\")/..\"\nprintf '%s\\0' \"$@\" > \"$d/argv\"\n"
                                   "[ -f \"$d/answer\" ] && cat \"$d/answer\"\nexit \"$(cat \"$d/code\")\"\n");
        fs::permissions(bin / "kdialog", fs::perms::owner_all);
        env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
        env.set("XDG_CURRENT_DESKTOP", "KDE");
    }

    void answer(const std::string& output, const std::string& code)
    {
        fs::remove(dir.path() / "argv");
        writeFile(dir.path() / "answer", output);
        writeFile(dir.path() / "code", code);
    }

    std::vector<std::string> recordedArguments() const
    {
        std::vector<std::string> arguments;
        const std::string all = readFile(dir.path() / "argv");
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(all.substr(start, end - start));
        return arguments;
    }

    TempDir dir;
    fs::path bin = dir.path() / "bin";
    fs::path picked = dir.path() / "un fichier \xc3\xa9t\xc3\xa9 \xe6\x97\xa5.png";
    ScopedEnvironment env;
    sf::Window window{sf::VideoMode(100, 100), "Desktop test"};
};

TEST_F(StandInKdialogTest, ChooseFileRunsKdialogAndKeepsThePathByteForByte)
{
    answer(picked.string() + "\n", "0");
    EXPECT_EQ(chooseFile(window), picked.string());
    const std::vector<std::string> arguments = recordedArguments();
    ASSERT_EQ(arguments.size(), 7u);
    EXPECT_EQ(arguments[0], "--getopenfilename");
    EXPECT_EQ(arguments[2], "All Files (*)");
    EXPECT_EQ(arguments[6], std::to_string(window.getSystemHandle()));
}

TEST_F(StandInKdialogTest, CancelGivesTheEmptyString)
{
    answer("", "1");
    EXPECT_EQ(chooseFile(window), "");
    EXPECT_FALSE(recordedArguments().empty()) << "kdialog did not run";
}

TEST_F(StandInKdialogTest, MessageBoxRunsKdialogWithTheTextAsItsOwnArgument)
{
    answer("", "0");
    showMessage(window, "Successfully Encrypted!!", "Info", MessageKind::Information);
    EXPECT_EQ(recordedArguments(),
              (std::vector<std::string>{"--msgbox", "<qt>Successfully Encrypted!!</qt>", "--title", "Info", "--attachto",
                                        std::to_string(window.getSystemHandle())}));
}

// With neither program, what the desktop cannot show appears in a popup inside our window.
class NoDialogProgramTest : public testing::Test {
protected:
    NoDialogProgramTest()
    {
        fs::create_directories(dir.path() / "empty");
        env.set("PATH", (dir.path() / "empty").string());
    }

    // What the popup shows after one more frame, without spaces; empty when it is closed.
    std::string frameText()
    {
        driver.frame();
        ImGuiWindow* popup = ImGuiDriver::window(kPopup);
        return popup != nullptr && popup->Active ? ImGuiDriver::drawnText(popup) : std::string();
    }

    static constexpr const char* kPopup = "Info###desktop-notice";

    TempDir dir;
    ScopedEnvironment env;
    sf::Window window{sf::VideoMode(100, 100), "Desktop test"};
    ImGuiDriver driver{[] { drawDesktopNotices(); }};
};

TEST_F(NoDialogProgramTest, MessageAppearsInAPopupWithWhatToInstallUntilOk)
{
    testing::internal::CaptureStderr();
    showMessage(window, "Successfully Encrypted!!", "Info", MessageKind::Information);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("\"Info: Successfully Encrypted!!\""), std::string::npos) << written;

    driver.frame();
    const std::string shown = frameText();
    EXPECT_NE(shown.find("SuccessfullyEncrypted!!"), std::string::npos) << shown;
    EXPECT_NE(shown.find("zenity"), std::string::npos) << shown;
    EXPECT_NE(shown.find("kdialog"), std::string::npos) << shown;
    ImGuiWindow* popup = ImGuiDriver::window(kPopup);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->Active);

    // OK is the last widget: find it from the popup's size and press it.
    const ImVec2 ok(popup->Pos.x + 20, popup->Pos.y + popup->Size.y - ImGui::GetStyle().WindowPadding.y - 8);
    driver.click(ok);
    EXPECT_FALSE(popup->Active) << "OK did not close the popup";
    EXPECT_EQ(frameText(), "");
}

TEST_F(NoDialogProgramTest, OpenFileSaysSoInThePopupAndReturnsNothing)
{
    EXPECT_EQ(chooseFile(window), "");
    driver.frame();
    driver.frame();
    ImGuiWindow* popup = ImGuiDriver::window("OpenFile###desktop-notice");
    ASSERT_TRUE(popup != nullptr && popup->Active);
    const std::string shown = ImGuiDriver::drawnText(popup);
    EXPECT_NE(shown.find("typethepath"), std::string::npos) << shown;
    EXPECT_NE(shown.find("sudoaptinstallzenity"), std::string::npos) << shown;

    // Return closes it as OK does.
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = 58;
    ImGui::GetIO().KeysDown[58] = true;
    driver.frame();
    ImGui::GetIO().KeysDown[58] = false;
    driver.frame();
    EXPECT_FALSE(popup->Active) << "Return did not close the popup";
}
