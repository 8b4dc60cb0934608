/*
 * Drives the converter app's panels from the keyboard by writing ImGuiIO directly, without the
 * SFML binding. The fixture maps ImGui's navigation keys to its own indices, and press() holds a
 * key for one frame, releases it for the next and settles for a third. The tests cover Tab order
 * over Source, Target, Mode and Run, Enter starting a conversion, Space and Down on the mode
 * combo, and Ctrl+Tab switching panels. countRuns replaces the Encrypt job of modes[0][0] with a
 * counter, so Enter is checked without converting files.
 */
#include "support/converter_app_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Key indices of our own for the keys the panels read; the binding maps SFML's the same way.
enum TestKey { kTab = 1, kEnter, kKeypadEnter, kSpace, kUp, kDown };

class PanelKeyboardTest : public ConverterAppTest {
protected:
    PanelKeyboardTest()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Tab] = kTab;
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        io.KeyMap[ImGuiKey_KeyPadEnter] = kKeypadEnter;
        io.KeyMap[ImGuiKey_Space] = kSpace;
        io.KeyMap[ImGuiKey_UpArrow] = kUp;
        io.KeyMap[ImGuiKey_DownArrow] = kDown;
        // One frame first so the panels exist before any test presses a key.
        driver.frame();
    }

    // One press and release, a frame each, then a frame to settle, as the binding delivers them.
    void press(int key, bool shift = false, bool ctrl = false)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = shift;
        io.KeyCtrl = ctrl;
        io.KeysDown[key] = true;
        driver.frame();
        io.KeysDown[key] = false;
        driver.frame();
        // Modifiers are cleared only after the release frame, so the release is seen with the same
        // modifiers as the press.
        io.KeyShift = io.KeyCtrl = false;
        driver.frame();
    }

    void type(const std::string& text)
    {
        driver.type(text);
        driver.frame();
    }

    // Counts how often the Encrypt panel's button ran, without converting anything.
    void countRuns()
    {
        app->modes[0][0].job = [this](const std::string& source, const std::string& target, ConversionProgress&) {
            ++runs;
            ranWith = source + "|" + target;
            return WindowReport{};
        };
    }

    bool finishConversion()
    {
        return driver.framesUntil([this] { return !app->converting(); });
    }

    int runs = 0;
    std::string ranWith;
};

}  // namespace

TEST_F(PanelKeyboardTest, TabWalksTheFieldsInDrawingOrderAndShiftTabGoesBack)
{
    press(kTab);
    type("first");
    press(kTab);
    type("second");
    // Shift+Tab from Target goes back to Source, whose text "first" is selected and replaced by
    // "+".
    press(kTab, true);
    type("+");
    EXPECT_EQ(pathText(app->encryptTargetPath), "second");
    // Tab into a field selects its text, as ImGui's own tabbing does, so typing replaces it.
    EXPECT_EQ(pathText(app->encryptSourcePath), "+");
}

TEST_F(PanelKeyboardTest, WalkRingVisitsComboAndButtonAndWraps)
{
    const struct {
        PanelStop from;
        bool backwards;
        PanelStop to;
    } cases[] = {
        {PanelStop::None, false, PanelStop::Source}, {PanelStop::None, true, PanelStop::Run},
        {PanelStop::Source, false, PanelStop::Target}, {PanelStop::Target, false, PanelStop::Mode},
        {PanelStop::Mode, false, PanelStop::Run}, {PanelStop::Run, false, PanelStop::Source},
        {PanelStop::Source, true, PanelStop::Run}, {PanelStop::Mode, true, PanelStop::Target},
    };
    // Checks nextPanelStop alone: from None, forward gives Source and backward gives Run; forward
    // from Run and backward from Source wrap around the ring.
    for (const auto& c : cases)
        EXPECT_EQ(nextPanelStop(c.from, c.backwards), c.to) << static_cast<int>(c.from) << " " << c.backwards;

    // From no focus, the fifth Tab wraps back to Source.
    for (PanelStop expected : {PanelStop::Source, PanelStop::Target, PanelStop::Mode, PanelStop::Run, PanelStop::Source}) {
        press(kTab);
        EXPECT_EQ(app->keyboard.focus(), expected);
    }
}

TEST_F(PanelKeyboardTest, EnterRunsTheConversionFromEitherFieldAndTheButtonOnly)
{
    countRuns();
    const struct {
        int tabs;
        int enter;
        int runs;
    } cases[] = {{1, kEnter, 1}, {2, kKeypadEnter, 1}, {3, kEnter, 0}, {4, kEnter, 1}, {0, kEnter, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        // The click clears the keyboard focus, so each case starts from PanelStop::None.
        driver.click(ImVec2(700, 580));  // nothing focused
        runs = 0;
        for (int i = 0; i < c.tabs; ++i)
            press(kTab);
        press(c.enter);
        ASSERT_TRUE(finishConversion());
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(PanelKeyboardTest, EnterRunsWithWhatTheFieldsHold)
{
    countRuns();
    press(kTab);
    type("in.png");
    press(kTab);
    type("out.dat");
    press(kEnter);
    ASSERT_TRUE(finishConversion());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranWith, "in.png|out.dat");
}

TEST_F(PanelKeyboardTest, SpaceOnTheComboPicksTheOtherConversion)
{
    press(kTab);
    press(kTab);
    press(kTab);
    // Three Tabs reach the Mode combo: Space turns mode 0 into 1, and Down turns 1 back into 0.
    press(kSpace);
    EXPECT_EQ(app->encryptMode, 1);
    press(kDown);
    EXPECT_EQ(app->encryptMode, 0);
    // Not while the focus is elsewhere.
    press(kTab);
    // The fourth Tab moves focus to Run, so Space no longer reaches the combo.
    press(kSpace);
    EXPECT_EQ(app->encryptMode, 0);
}

TEST_F(PanelKeyboardTest, ControlTabSwitchesThePanelAsTheModeComboDoes)
{
    setPathText(app->encryptSourcePath, "kept only until Encrypt is picked again");
    // Ctrl+Tab switches to the Decrypt panel with its source field taking typed text; switching
    // back clears the Encrypt source, as picking the mode in the combo does.
    press(kTab, false, true);
    EXPECT_EQ(app->activePanel, 1);
    type("data.dat");
    EXPECT_EQ(pathText(app->decryptSourcePath), "data.dat");
    press(kTab, false, true);
    EXPECT_EQ(app->activePanel, 0);
    EXPECT_EQ(pathText(app->encryptSourcePath), "");
}

TEST_F(PanelKeyboardTest, AClickHandsTheFocusBackToTheMouse)
{
    press(kTab);
    press(kTab);
    press(kTab);
    ASSERT_EQ(app->keyboard.focus(), PanelStop::Mode);
    driver.click(ImVec2(700, 580));
    EXPECT_EQ(app->keyboard.focus(), PanelStop::None);
    press(kSpace);
    EXPECT_EQ(app->encryptMode, 0);
}
