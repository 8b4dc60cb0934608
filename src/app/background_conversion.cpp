/*
 * Runs one conversion at a time on a worker thread while ImGui frames go on. runEncrypt and
 * runDecrypt pass the panel's mode through runMode, which wraps the matching image or audio
 * function in a job, and then to startConversion, which starts it with startWorker. The worker and
 * the UI thread share `shared`: the worker writes the outcome and then sets `finished` with
 * release ordering. Each frame drawConversionPopup reads `finished` with acquire ordering, then
 * joins the worker and keeps the outcome to show. A worker is always joined before `running` is
 * reset.
 */
#include "background_conversion.hpp"

#include "converter_app.hpp"
#include "datafiles/target_file.hpp"
#include "panels/panel_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

namespace {

ConversionJob imageJob(ConversionFunctions::Image convert, std::string source, std::string target)
{
    // The lambda holds its own copies of both paths, so later edits to the fields do not reach a
    // job that has already started.
    return [=](ConversionProgress& progress) -> std::optional<ImageOutcome> {
        return convert(source, target, &progress);
    };
}

// Audio conversions show nothing, whatever their outcome.
ConversionJob audioJob(ConversionFunctions::Audio convert, std::string source, std::string target)
{
    return [=](ConversionProgress& progress) -> std::optional<ImageOutcome> {
        convert(source, target, &progress);
        return std::nullopt;
    };
}

std::string fileName(const std::string& path)
{
    // Only the last path component goes into the popup's file line.
    return fileSystemPath(path).filename().u8string();
}

// Focus goes back to the windows under the popup only inside a frame; a close request comes
// between frames.
void closePopups(bool insideFrame)
{
    // ClosePopupToLevel(0, ...) closes every open popup, so it runs only when one is open.
    if (ImGui::GetCurrentContext()->OpenPopupStack.Size > 0)
        ImGui::ClosePopupToLevel(0, insideFrame);
}

// OpenPopup and BeginPopupModal must use this same ID.
const char* const kPopupName = "Converting";

}  // namespace

void startWorker(BackgroundConversion& conversion, ConversionJob job)
{
    ConversionShared& shared = conversion.shared;
    // The worker keeps a reference to `shared` inside the heap object `running` points to; it
    // stays valid because every path that resets `running` joins first.
    conversion.worker = std::thread([&shared, job = std::move(job)] {
        // The outcome is written before the release store of `finished`, so a reader that sees
        // `finished` also sees the outcome.
        shared.outcome = job(shared.progress);
        shared.finished.store(true, std::memory_order_release);
    });
}

ConverterApp::~ConverterApp()
{
    // ImGui may already be shut down here: only the worker is stopped.
    if (running) {
        running->shared.progress.cancelRequested.store(true, std::memory_order_relaxed);
        running->worker.join();
    }
}

void ConverterApp::runEncrypt()
{
    // Mode 0 is the image mode; any other mode runs the audio function.
    runMode(kEncryptPanelText.modes[encryptMode], encryptMode == 0, encryptSourcePath, encryptTargetPath,
            conversions.imageToData, conversions.audioToData);
}

void ConverterApp::runDecrypt()
{
    runMode(kDecryptPanelText.modes[decryptMode], decryptMode == 0, decryptSourcePath, decryptTargetPath,
            conversions.dataToImage, conversions.dataToAudio);
}

void ConverterApp::runMode(const char* title, bool image, const PathField& sourceField, const PathField& targetField,
                           const ConversionFunctions::Image& imageConvert,
                           const ConversionFunctions::Audio& audioConvert)
{
    // The text is read once, so the job and the popup's file line use the same paths.
    const std::string source = pathText(sourceField), target = pathText(targetField);
    startConversion(title, source, target,
                    image ? imageJob(imageConvert, source, target) : audioJob(audioConvert, source, target));
}

bool ConverterApp::converting() const
{
    return running != nullptr || outcomeToShow.has_value();
}

void ConverterApp::startConversion(const char* title, const std::string& source, const std::string& target,
                                   ConversionJob job)
{
    // An outcome still waiting to be shown counts as converting too, so a second start is ignored.
    if (converting())
        return;
    // The conversion may write the file that plays.
    preview.stopPlaying();
    // `running` exists before the thread starts, so converting() is already true.
    running = std::make_unique<BackgroundConversion>();
    running->title = title;
    running->files = fileName(source) + " -> " + fileName(target);
    startWorker(*running, std::move(job));
}

void ConverterApp::cancelConversion()
{
    outcomeToShow.reset();
    if (!running)
        return;
    // The worker stops at its next block and join waits for it; its outcome is then dropped with
    // `running`.
    running->shared.progress.cancelRequested.store(true, std::memory_order_relaxed);
    running->worker.join();
    // Between frames the popup is closed without giving focus back.
    if (running->popupOpen)
        closePopups(false);
    running.reset();
}

void ConverterApp::drawConversionPopup()
{
    if (!running)
        return;
    BackgroundConversion& conversion = *running;
    if (conversion.shared.finished.load(std::memory_order_acquire)) {
        conversion.worker.join();
        if (conversion.popupOpen)
            closePopups(true);
        // The outcome is copied before `running.reset()` destroys the shared state.
        const std::optional<ImageOutcome> outcome = conversion.shared.outcome;
        // Cancelled conversions and audio jobs, which return nullopt, leave nothing to show.
        if (outcome && *outcome != ImageOutcome::Cancelled)
            outcomeToShow = outcome;
        running.reset();
        return;
    }

    const float elapsed = conversion.clock.getElapsedTime().asSeconds();
    // Conversions that end within the delay never open the popup.
    if (elapsed < kPopupDelaySeconds)
        return;
    if (!conversion.popupOpen) {
        ImGui::OpenPopup(kPopupName);
        conversion.popupOpen = true;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // A pivot of 0.5 on both axes centres the popup on the display.
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // A height of 0 lets the popup fit its contents at 420 pixels wide.
    ImGui::SetNextWindowSize(ImVec2(420, 0), ImGuiCond_Always);
    // When this returns false the popup is not shown, and EndPopup must not be called.
    if (!ImGui::BeginPopupModal(kPopupName, nullptr,
                                ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                    ImGuiWindowFlags_NoSavedSettings))
        return;
    ImGui::Text("%s", conversion.title.c_str());
    ImGui::Text("%s", conversion.files.c_str());
    const std::uint64_t total = conversion.shared.progress.total.load(std::memory_order_relaxed);
    // Clamping keeps the bar at or under 100 %: with done 50 and total 200 the fraction is 0.25,
    // shown as "25 %".
    const std::uint64_t done = std::min(conversion.shared.progress.done.load(std::memory_order_relaxed), total);
    const float fraction = total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.0f;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d %%", static_cast<int>(fraction * 100));
    ImGui::ProgressBar(fraction, ImVec2(-1, 0), percent);
    const int seconds = static_cast<int>(elapsed);
    // At 125 seconds elapsed this shows "Elapsed 2:05".
    ImGui::Text("Elapsed %d:%02d", seconds / 60, seconds % 60);
    ImGui::EndPopup();
}
