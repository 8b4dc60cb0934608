// What the window shows when the desktop cannot show its dialogs, and what the frame loop learns
// about the dialogs that ran.

#include "support/converter_app_fixture.hpp"

#include <gtest/gtest.h>

namespace {

class DesktopFailures : public ConverterAppTest {
protected:
    // Runs one frame before each test starts, so the window has been drawn once before any click.
    DesktopFailures() { driver.frame(); }

    // The notice's text after a few more frames, without spaces; empty when none is open.
    std::string noticeText()
    {
        // Three more frames let a notice raised by the last action open before its window is
        // looked up.
        for (int i = 0; i < 3; ++i)
            driver.frame();
        const ImGuiWindow* popup = ImGuiDriver::window("###desktop-notice");
        // A notice window that exists but is not active this frame counts as closed, so the result
        // is empty.
        return popup != nullptr && popup->Active ? ImGuiDriver::drawnText(popup) : std::string();
    }

    // Closes the notice with a single Enter press: slot 58 is mapped to Enter, held down for one
    // frame and released on the next.
    void closeNotice()
    {
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = 58;
        ImGui::GetIO().KeysDown[58] = true;
        driver.frame();
        ImGui::GetIO().KeysDown[58] = false;
        driver.frame();
    }
};

// One scripted file chooser result, the start of the notice it should raise, and whether the click
// counts as a dialog that ran.
struct ChooserCase {
    DialogStatus status;
    const char* notice;  // without spaces; empty for none
    bool dialogRan;
};

TEST_F(DesktopFailures, FileChooserFailureBecomesANoticeAndTheFieldStays)
{
    // Only Unavailable reports that no dialog ran; Cancelled ran and raises no notice, and its
    // empty prefix matches any text.
    const ChooserCase cases[] = {
        {DialogStatus::Unavailable, "OpenFileThereisnofilechooser;typethepathintothefieldinstead.why", false},
        {DialogStatus::Failed, "OpenFileThefilechoosercouldnotbeshown;typethepathintothefieldinstead.why", true},
        {DialogStatus::Cancelled, "", true},
    };
    for (const ChooserCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        setPathText(app->encryptSourcePath, "/kept.png");
        // Clears a flag left by an earlier case, so the check below sees only this click.
        app->takeModalDialogRan();
        // The result carries the reason "why", which each expected notice ends with.
        scriptedChooserResults().push_back({c.status, {}, "why"});
        driver.click(kOpenFileButton);
        EXPECT_EQ(app->takeModalDialogRan(), c.dialogRan);
        // Taking the flag resets it, so a second take reads false.
        EXPECT_FALSE(app->takeModalDialogRan()) << "taken twice";
        // rfind with position 0 is true only when the notice starts with the expected text.
        EXPECT_EQ(noticeText().rfind(c.notice, 0), 0u) << noticeText();
        closeNotice();
        EXPECT_EQ(noticeText(), "");
        // A failed or cancelled chooser leaves the typed path as it was.
        EXPECT_EQ(pathText(app->encryptSourcePath), "/kept.png");
        EXPECT_TRUE(recordedMessages().empty());
    }
}

TEST_F(DesktopFailures, MessageBoxThatCannotBeShownBecomesANoticeThatBeepsWhenClosed)
{
    // The failed run's message cannot be shown as a box, so its text appears in a notice with the
    // scripted reason after it.
    scriptedMessageResults().push_back({DialogStatus::Unavailable, {}, "Install zenity"});
    driver.click(kRunButton);
    ASSERT_TRUE(driver.framesUntil([&] { return !app->converting(); }));
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_FALSE(app->takeModalDialogRan());
    EXPECT_EQ(noticeText(), "ErrorFileNotExist(or)FileTypeisNotSupportedasImageFileType!!InstallzenityOK");
    EXPECT_TRUE(recordedBeeps().empty());
    closeNotice();
    EXPECT_EQ(noticeText(), "");
    // The error beep waits until the notice is closed, not when it opens.
    EXPECT_EQ(recordedBeeps(), std::vector<MessageKind>{MessageKind::Error});
}

TEST_F(DesktopFailures, ShownBoxIsADialogThatRanAndNoNotice)
{
    driver.click(kRunButton);
    ASSERT_TRUE(driver.framesUntil([&] { return !app->converting(); }));
    ASSERT_EQ(recordedMessages().size(), 1u);
    // With no scripted result the box is shown, so the run counts as a dialog that ran and no
    // notice opens.
    EXPECT_TRUE(app->takeModalDialogRan());
    EXPECT_EQ(noticeText(), "");
}

}  // namespace
