/*
 * Tests conversions that run off the UI thread. Gate stands in for a conversion job: it publishes
 * the progress the test sets and blocks until it is released or cancelled. With it, the tests
 * check the Converting popup's delay, position and text. They also check that the panels ignore
 * input meanwhile and that an outcome box waits for the popup to go. Cancel, a close request and a
 * thrown exception must each end the conversion with nothing written.
 */
#include "codecs/little_endian.hpp"
#include "datafiles/audio_data.hpp"
#include "datafiles/scratch_folder.hpp"
#include "support/converter_app_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace {

// A conversion standing in for a long one: it reports the progress the test sets, blocks until
// the test releases it and stops when a cancel is requested.
class Gate {
public:
    // Waits for release or cancel, publishing `done` of 100 rows as the test moves it; true on release.
    bool wait(ConversionProgress& progress)
    {
        // A total of 100 makes done read directly as the percent in the popup.
        progress.total = 100;
        std::unique_lock<std::mutex> lock(mutex_);
        // Counted under the lock; each job run counts once.
        ++calls_;
        for (;;) {
            // Copied again on each pass, at most 2 ms apart, so setDone reaches the popup without
            // a notify.
            progress.done = done_;
            if (released_)
                return true;
            // Release is checked first, so a conversion both released and cancelled counts as
            // released.
            if (progress.cancelRequested) {
                sawCancel_ = true;
                return false;
            }
            // The timeout lets the loop see cancelRequested, which is set elsewhere without
            // notifying this variable.
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        }
    }

    void setDone(std::uint64_t done)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = done;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    bool sawCancel()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sawCancel_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t done_ = 0;
    bool released_ = false, sawCancel_ = false;
    int calls_ = 0;
};

class BackgroundConversionTest : public ConverterAppTest {
protected:
    BackgroundConversionTest()
    {
        // The encrypt panel's first mode, Image to Data. On release it reports a data-written box
        // and "a.dat"; on cancel it returns an empty report.
        app->modes[0][0].job = [this](const std::string&, const std::string&, ConversionProgress& progress) {
            return gate.wait(progress) ? WindowReport{imageOutcomeBox(ImageOutcome::DataWritten), "a.dat"}
                                       : WindowReport{};
        };
        setPathText(app->encryptSourcePath, "/pictures/a.png");
        setPathText(app->encryptTargetPath, "/data/a.dat");
        // One frame lets the fields hold their text before a test clicks.
        driver.frame();
    }
    ~BackgroundConversionTest() override
    {
        // Released first, so no job is left blocked in wait when app is destroyed.
        gate.release();
        app.reset();
    }

    static bool popupShown()
    {
        const ImGuiWindow* popup = ImGuiDriver::window("Converting");
        // Active holds only while the window is drawn in the current frame.
        return popup != nullptr && popup->Active;
    }

    void waitPastPopupDelay()
    {
        // Sleeps 50 ms past the popup delay, then runs frames so the popup can appear.
        std::this_thread::sleep_for(std::chrono::duration<float>(kPopupDelaySeconds + 0.05f));
        driver.frame();
        driver.frame();
    }

    // Starts a real Data to Audio of a long data file in folder into back.wav, which holds kOldTarget,
    // through job, and waits until its popup shows.
    void startLongDataToAudio(const ScratchFolder& folder, ConversionJob job)
    {
        // An 8-byte header (rate 8000, 1 channel) followed by 200000 two-byte samples, which is 25
        // seconds of sound, so the conversion is still running when it is cancelled.
        Bytes data(8 + 2 * 200000);
        putU32le(data.data(), 8000);
        putU32le(data.data() + 4, 1);
        writeBytes(folder.path("long.dat"), data);
        writeBytes(folder.path("back.wav"), kOldTarget);
        // Decrypt panel, second mode, Data to Audio, matching decryptMode 1 below.
        app->modes[1][1].job = std::move(job);
        app->activePanel = 1;
        app->decryptMode = 1;
        setPathText(app->decryptSourcePath, folder.path("long.dat"));
        setPathText(app->decryptTargetPath, folder.path("back.wav"));
        driver.frame();
        driver.click(kRunButton);
        waitPastPopupDelay();
        ASSERT_TRUE(popupShown());
    }

    const Bytes kOldTarget = {'o', 'l', 'd'};
    Gate gate;
};

TEST_F(BackgroundConversionTest, FramesGoOnAndThePopupShowsTheConversionsProgress)
{
    driver.click(kRunButton);
    ASSERT_TRUE(app->converting());
    // Clicking Run starts the conversion, but the popup waits for kPopupDelaySeconds.
    EXPECT_FALSE(popupShown()) << "no popup in the first quarter second";

    waitPastPopupDelay();
    ASSERT_TRUE(popupShown());
    const ImGuiWindow* popup = ImGuiDriver::window("Converting");
    // Centred at 400, 300 within one pixel.
    EXPECT_NEAR(popup->Pos.x + popup->Size.x / 2, 400, 1);
    EXPECT_NEAR(popup->Pos.y + popup->Size.y / 2, 300, 1);
    // The title, the mode, the files, the percent, then the elapsed time, which depends on the load.
    EXPECT_EQ(ImGuiDriver::drawnText(popup).rfind("ConvertingImagetoDataa.png->a.dat0%Elapsed0:0", 0), 0u)
        << ImGuiDriver::drawnText(popup);

    // 40 of the total 100 must show as 40%.
    gate.setDone(40);
    ASSERT_TRUE(driver.framesUntil(
        [&] { return ImGuiDriver::drawnText(popup).find("40%") != std::string::npos; }));
    gate.setDone(100);
    ASSERT_TRUE(driver.framesUntil(
        [&] { return ImGuiDriver::drawnText(popup).find("100%") != std::string::npos; }));
    // No message box appears while the conversion runs.
    EXPECT_TRUE(recordedMessages().empty());
}

TEST_F(BackgroundConversionTest, PanelsAndOptionWindowTakeNoInputWhileItRuns)
{
    driver.click(kRunButton);
    // Waits until the job has started before trying input.
    ASSERT_TRUE(driver.framesUntil([&] { return gate.calls() == 1; }));
    const std::string target = pathText(app->encryptTargetPath);
    // Each input is tried twice: once before the popup opens and once while it shows.
    for (bool popup : {false, true}) {
        SCOPED_TRACE(popup ? "with the popup" : "before the popup");
        if (popup)
            waitPastPopupDelay();
        driver.click(kOpenFileButton);
        driver.click(kRunButton);
        driver.click(kTargetField);
        driver.type("xyz");
        driver.click(kPanelChoice);
        // None of the clicks and typing may open the file chooser, change the target or open the
        // Mode combo.
        EXPECT_EQ(chooseFileCalls(), 0);
        EXPECT_EQ(pathText(app->encryptTargetPath), target);
        EXPECT_EQ(ImGuiDriver::window("##Combo_00"), nullptr) << "the Mode combo opened";
        EXPECT_EQ(popupShown(), popup);
    }
    gate.release();
    ASSERT_TRUE(driver.framesUntil([&] { return !app->converting(); }));
    // The earlier Run click must not have queued a second job.
    EXPECT_EQ(gate.calls(), 1) << "a second conversion started";

    driver.click(kOpenFileButton);
    EXPECT_EQ(chooseFileCalls(), 1) << "the panel takes input again";
}

TEST_F(BackgroundConversionTest, OutcomeBoxComesAfterReleaseOnceThePopupIsGone)
{
    driver.click(kRunButton);
    waitPastPopupDelay();
    ASSERT_TRUE(popupShown());
    driver.frame();
    EXPECT_TRUE(recordedMessages().empty());

    gate.release();
    // Tracks whether the popup showed in the frame before the first message box.
    bool popupInPreviousFrame = true;
    ASSERT_TRUE(driver.framesUntil([&] {
        if (!recordedMessages().empty())
            return true;
        popupInPreviousFrame = popupShown();
        return false;
    }));
    EXPECT_FALSE(popupInPreviousFrame) << "the box came over the popup";
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_EQ(recordedMessages()[0].text, "Successfully Encrypted!!");
    EXPECT_EQ(recordedMessages()[0].caption, "Info");
    EXPECT_EQ(recordedMessages()[0].kind, MessageKind::Information);
    EXPECT_FALSE(app->converting());
    // Later frames add no second box and bring back no popup.
    for (int i = 0; i < 5; ++i)
        driver.frame();
    EXPECT_EQ(recordedMessages().size(), 1u);
    EXPECT_FALSE(popupShown());
}

TEST_F(BackgroundConversionTest, ShortConversionShowsNoPopupAndAudioNoBox)
{
    // Released up front, so every wait returns at once and both conversions stay under the popup
    // delay.
    gate.release();
    for (int mode : {0, 1}) {
        app->encryptMode = mode;
        // The encrypt panel's second mode returns an empty report, which shows no box.
        app->modes[0][1].job = [this](const std::string&, const std::string&, ConversionProgress& progress) {
            gate.wait(progress);
            return WindowReport{};
        };
        driver.click(kRunButton);
        ASSERT_TRUE(driver.framesUntil([&] {
            // The check runs in every frame until the conversion ends.
            EXPECT_FALSE(popupShown());
            return !app->converting();
        }));
    }
    EXPECT_EQ(gate.calls(), 2);
    ASSERT_EQ(recordedMessages().size(), 1u) << "only the image conversion shows a box";
    EXPECT_EQ(recordedMessages()[0].text, "Successfully Encrypted!!");
}

// The close request reaches the real conversion: the stand-in holds it until the cancel flag is
// up, then hands over to Data to Audio, which must stop before writing anything.
TEST_F(BackgroundConversionTest, CloseRequestCancelsAndLeavesNoTemporaryFileAndTheTargetAsItWas)
{
    ScratchFolder folder;
    AudioOutcome outcome = AudioOutcome::SoundWritten;
    startLongDataToAudio(folder, [&](const std::string& source, const std::string& target, ConversionProgress& progress) {
        gate.wait(progress);
        // It runs with cancelRequested already set, so Data to Audio must stop without writing
        // anything.
        outcome = dataToAudioFile(source, target, &progress);
        return WindowReport{};
    });
    if (HasFatalFailure())
        return;

    const auto start = std::chrono::steady_clock::now();
    // cancelConversion must return within a second, with the job finished.
    app->cancelConversion();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(gate.sawCancel());
    EXPECT_EQ(outcome, AudioOutcome::Cancelled);
    EXPECT_FALSE(app->converting());
    // Only the two files written before remain: no temporary file is left, and the target is
    // unchanged.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"back.wav", "long.dat"}));
    EXPECT_EQ(readBytes(folder.path("back.wav")), kOldTarget);
    driver.frame();
    EXPECT_FALSE(popupShown());
    EXPECT_TRUE(recordedMessages().empty());
}

// A conversion that throws fails as a failed one does instead of ending the program: an image
// one with its direction's error box, an audio one silently, as audio conversions fail.
TEST_F(BackgroundConversionTest, ConversionThatThrowsEndsAsAFailedOne)
{
    struct ThrowCase {
        int panel, mode;
        std::optional<RecordedMessage> box;
    };
    // The image modes of both panels expect their error boxes; the audio modes expect none.
    const ThrowCase cases[] = {
        {0, 0, RecordedMessage{"Failed To Encrypt.", "Information", MessageKind::Error}},
        {1, 0, RecordedMessage{"Failed To Decrypt..", "Information", MessageKind::Error}},
        {0, 1, std::nullopt},
        {1, 1, std::nullopt},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.panel) + "," + std::to_string(c.mode));
        // Clears the recorded messages, so each case counts only its own.
        resetRecordingDesktop();
        app->modes[c.panel][c.mode].job = [](const std::string&, const std::string&,
                                             ConversionProgress&) -> WindowReport { throw std::bad_alloc(); };
        app->activePanel = c.panel;
        // Both modes are set, so whichever panel is active runs c.mode.
        app->encryptMode = app->decryptMode = c.mode;
        // A frame makes the panel change take effect before Run is clicked.
        driver.frame();
        driver.click(kRunButton);
        ASSERT_TRUE(driver.framesUntil([&] { return !app->converting(); }));
        ASSERT_EQ(recordedMessages().size(), c.box ? 1u : 0u);
        // The result line must name the exception type and state that nothing was written.
        EXPECT_NE(app->resultLine().find(": the conversion failed (std::bad_alloc); nothing was written"),
                  std::string::npos)
            << app->resultLine();
        if (c.box) {
            EXPECT_EQ(recordedMessages()[0].text, c.box->text);
            EXPECT_EQ(recordedMessages()[0].caption, c.box->caption);
            EXPECT_EQ(recordedMessages()[0].kind, c.box->kind);
        }
    }
}

// The popup's Cancel stops a real conversion at its next block: nothing is written, the target
// stays as it was, no box appears and the result line says so.
TEST_F(BackgroundConversionTest, CancelInThePopupStopsItAndTheLineSaysSo)
{
    ScratchFolder folder;
    startLongDataToAudio(folder, [&](const std::string& source, const std::string& target, ConversionProgress& progress) {
        gate.wait(progress);
        return convertDataToAudio(source, target, progress);
    });
    if (HasFatalFailure())
        return;

    // Cancel is the popup's last widget.
    const ImGuiWindow* popup = ImGuiDriver::window("Converting");
    // 40 pixels in from the popup's left edge and 8 above its bottom padding, where the last
    // widget is drawn.
    driver.click(ImVec2(popup->Pos.x + 40, popup->Pos.y + popup->Size.y - ImGui::GetStyle().WindowPadding.y - 8));
    ASSERT_TRUE(driver.framesUntil([&] { return !app->converting(); }));
    EXPECT_TRUE(gate.sawCancel());
    driver.frame();
    EXPECT_FALSE(popupShown());
    EXPECT_TRUE(recordedMessages().empty());
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"back.wav", "long.dat"}));
    EXPECT_EQ(readBytes(folder.path("back.wav")), kOldTarget);
    // After a cancel, the result line names the mode and says that nothing was written.
    EXPECT_EQ(app->resultLine(), "Data to Audio: cancelled; nothing was written");

    driver.click(kOpenFileButton);
    EXPECT_EQ(chooseFileCalls(), 1) << "the panel takes input again";
}

}  // namespace
