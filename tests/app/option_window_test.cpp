/*
 * Drives the Option window through the shared converter app fixture: its start state, its colours,
 * its fixed place, size and flags, and what choosing in its Mode combo does to the two panels.
 * pickMode clicks the combo by its screen position and picks an item. fillEncryptPanel puts known
 * values in the encrypt panel, so each test can see whether a switch keeps or clears them.
 */
#include "support/converter_app_fixture.hpp"

#include <gtest/gtest.h>

namespace {

class OptionWindow : public ConverterAppTest {
protected:
    // The "Mode" combo sits on the first line under the Option window's title bar.
    void pickMode(int index)
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        // The title bar is taken as the font size plus the frame padding above and below, and the
        // combo's line is found that far below the box's top left corner.
        const float titleBar = ImGui::GetFontSize() + style.FramePadding.y * 2;
        driver.pickComboItem(ImGuiDriver::lineCentre(ImVec2(kOptionBox.position.x, kOptionBox.position.y + titleBar), 0), index);
    }

    void fillEncryptPanel()
    {
        setPathText(app->encryptSourcePath, "/some/source.png");
        setPathText(app->encryptTargetPath, "/some/target.dat");
        app->encryptMode = 1;
    }
};

// True only when every byte of the fixed-size field is zero, which is stricter than the visible
// text being empty: nothing may be left after a terminator.
bool isZero(const PathField& field)
{
    for (char c : field)
        if (c != '\0')
            return false;
    return true;
}

}  // namespace

TEST_F(OptionWindow, StartsOnTheEncryptPanelWithEmptyFields)
{
    EXPECT_EQ(app->activePanel, 0);
    EXPECT_EQ(app->encryptMode, 0);
    EXPECT_EQ(app->decryptMode, 0);
    EXPECT_TRUE(isZero(app->encryptSourcePath) && isZero(app->encryptTargetPath));
    EXPECT_TRUE(isZero(app->decryptSourcePath) && isZero(app->decryptTargetPath));
}

TEST_F(OptionWindow, UsesTheClassicColours)
{
    ImGuiStyle classic;
    ImGui::StyleColorsClassic(&classic);
    const ImVec4 actual = ImGui::GetStyle().Colors[ImGuiCol_TitleBgActive];
    const ImVec4 expected = classic.Colors[ImGuiCol_TitleBgActive];
    // Only red, green and blue of the active title bar colour are compared.
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

TEST_F(OptionWindow, HasItsFixedPlaceSizeAndFlags)
{
    driver.frame();
    ImGuiWindow* option = ImGuiDriver::window("Option");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->Pos.x, 50);
    EXPECT_EQ(option->Pos.y, 50);
    EXPECT_EQ(option->Size.x, 200);
    EXPECT_EQ(option->Size.y, 60);
    // The flags are compared as one whole value.
    EXPECT_EQ(option->Flags, 294);
}

TEST_F(OptionWindow, PickingDecryptChangesOnlyTheActivePanel)
{
    fillEncryptPanel();
    setPathText(app->decryptSourcePath, "/kept.dat");
    // A frame first draws the window, so the combo is where pickMode clicks.
    driver.frame();
    pickMode(1);
    EXPECT_EQ(app->activePanel, 1);
    EXPECT_EQ(pathText(app->encryptSourcePath), "/some/source.png");
    EXPECT_EQ(pathText(app->encryptTargetPath), "/some/target.dat");
    EXPECT_EQ(app->encryptMode, 1);
    EXPECT_EQ(pathText(app->decryptSourcePath), "/kept.dat");
}

// Picking Encrypt while it is already the active panel still clears its fields and resets its
// mode.
TEST_F(OptionWindow, PickingEncryptAgainClearsTheEncryptPanel)
{
    fillEncryptPanel();
    driver.frame();
    pickMode(0);
    EXPECT_EQ(app->activePanel, 0);
    EXPECT_TRUE(isZero(app->encryptSourcePath));
    EXPECT_TRUE(isZero(app->encryptTargetPath));
    EXPECT_EQ(app->encryptMode, 0);
}

// The switch to Decrypt keeps the encrypt fields, but coming back to Encrypt clears them.
TEST_F(OptionWindow, GoingToDecryptAndBackLosesTheEncryptFields)
{
    fillEncryptPanel();
    driver.frame();
    pickMode(1);
    ASSERT_EQ(app->activePanel, 1);
    pickMode(0);
    EXPECT_EQ(app->activePanel, 0);
    EXPECT_TRUE(isZero(app->encryptSourcePath));
    EXPECT_EQ(app->encryptMode, 0);
}
