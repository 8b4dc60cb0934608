/*
 * Runs drawWindowNotices through an ImGui test driver to check that posted notices queue up and
 * show as one centred popup at a time. Closing a notice with OK or Return records one beep of its
 * MessageKind. The fixture resets the recording desktop before each test, so beeps from earlier
 * tests are not counted.
 */
#include "panels/window_notices.hpp"
#include "support/imgui_driver.hpp"
#include "support/recording_desktop.hpp"

#include <gtest/gtest.h>

namespace {

class WindowNotices : public ::testing::Test {
protected:
    WindowNotices() { resetRecordingDesktop(); }

    // The notice open after a few more frames, or null.
    ImGuiWindow* openNotice()
    {
        // The popup needs a few frames to open and settle its size before it is looked up.
        for (int i = 0; i < 3; ++i)
            driver.frame();
        ImGuiWindow* popup = ImGuiDriver::window("###desktop-notice");
        return popup != nullptr && popup->Active ? popup : nullptr;
    }

    void pressReturn()
    {
        // Maps Enter to key slot 58, holds it down for one frame and then releases it, so the
        // popup sees a single press.
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = 58;
        ImGui::GetIO().KeysDown[58] = true;
        driver.frame();
        ImGui::GetIO().KeysDown[58] = false;
        driver.frame();
    }

    ImGuiDriver driver{[] { drawWindowNotices(); }};
};

TEST_F(WindowNotices, ShowOneAtATimeCentredUntilOkOrReturnAndBeepOnClosing)
{
    driver.frame();
    EXPECT_EQ(openNotice(), nullptr);
    postWindowNotice("Info", "Successfully Encrypted!!", "No dialog program: install zenity", MessageKind::Information);
    postWindowNotice("OpenFile", "No file chooser", "Type the path", MessageKind::Error);

    ImGuiWindow* first = openNotice();
    ASSERT_NE(first, nullptr);
    // drawnText joins the drawn strings without spaces, so the title, the message, the detail and
    // the OK label appear run together.
    EXPECT_EQ(ImGuiDriver::drawnText(first), "InfoSuccessfullyEncrypted!!Nodialogprogram:installzenityOK");
    EXPECT_NEAR(first->Pos.x + first->Size.x / 2, 400, 1);
    EXPECT_NEAR(first->Pos.y + first->Size.y / 2, 300, 1);
    EXPECT_TRUE(recordedBeeps().empty()) << "a beep before the notice was closed";

    // OK is the last widget: find it from the popup's size and press it.
    driver.click(ImVec2(first->Pos.x + 20, first->Pos.y + first->Size.y - ImGui::GetStyle().WindowPadding.y - 8));
    // The beep comes only when the notice closes, and the second notice shows only after the first
    // one is gone.
    EXPECT_EQ(recordedBeeps(), std::vector<MessageKind>{MessageKind::Information});
    ImGuiWindow* second = openNotice();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ImGuiDriver::drawnText(second), "OpenFileNofilechooserTypethepathOK");

    pressReturn();
    EXPECT_EQ(openNotice(), nullptr) << "Return did not close the notice";
    EXPECT_EQ(recordedBeeps(), (std::vector<MessageKind>{MessageKind::Information, MessageKind::Error}));
}

}  // namespace
