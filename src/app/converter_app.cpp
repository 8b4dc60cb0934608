#include "converter_app.hpp"

#include "panels/panel_window.hpp"
#include "progress_popup.hpp"
#include "panels/window_layout.hpp"
#include "panels/window_notices.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

ConverterApp::ConverterApp(sf::RenderWindow& window)
    : window(window)
{
    // The IO settings stay as ImGui made them, its imgui.ini included.
    ImGui::GetIO();
    ImGui::StyleColorsClassic();
}

void ConverterApp::drawFrame()
{
    // The box comes only now, so that the frame on screen behind it no longer shows the popup.
    if (boxToShow) {
        const MessageText box = *boxToShow;
        boxToShow.reset();
        showBox(box);
    }

    drawDropHint();

    // While a conversion runs nothing here takes input; the popup's dimming shows it, so the
    // widgets keep their look instead of fading for the first quarter second.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled(converting());
    ImGui::SetNextWindowPos(kOptionBox.position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(kOptionBox.size, ImGuiCond_Always);
    ImGui::Begin("Option", nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    const char* const panels[] = {"Encrypt", "Decrypt"};
    bool picked = ImGui::Combo("Mode", &activePanel, panels, 2, -1);
    if (!picked && !converting() && modeSwitchPressed()) {
        // As picking the other item with the mouse; the keyboard goes on in the new panel.
        activePanel = 1 - activePanel;
        picked = true;
        keyboard.focusFirst();
    }
    if (picked) {
        if (activePanel == 0) {
            encryptSourcePath.fill('\0');
            encryptTargetPath.fill('\0');
            encryptMode = 0;
        }
    }
    ImGui::End();

    if (activePanel == 0)
        drawEncryptPanel();
    else
        drawDecryptPanel();
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    followSourceField();
    // Before the list is drawn: a watch that ended shows its box unticked in this frame.
    if (std::optional<std::string> line = batch.takeWatchLine())
        lastResult = std::move(*line);
    if (batch.active())
        batch.draw(activePanel == 0 ? encryptMode : decryptMode,
                   pathText(activePanel == 0 ? encryptTargetPath : decryptTargetPath), imageOptions);
    else
        preview.draw(window, activePanel, activePanel == 0 ? encryptSourcePath : decryptSourcePath, decryptMode,
                     optionsLine(singleFileOptions()));

    drawResultLine();
    drawConversionPopup();
    if (const std::optional<BatchOutcome> outcome = batch.drawPopup()) {
        lastResult = outcome->line;
        boxToShow = outcome->box;
    }
    drawWindowNotices();
}

void ConverterApp::drawEncryptPanel()
{
    drawPanel(kEncryptPanelText, {encryptSourcePath, encryptTargetPath, encryptMode, keyboard},
              {[this] { chooseFileInto(encryptSourcePath); }, [this] { runEncrypt(); }});
}

void ConverterApp::drawDecryptPanel()
{
    drawPanel(kDecryptPanelText, {decryptSourcePath, decryptTargetPath, decryptMode, keyboard},
              {[this] { chooseFileInto(decryptSourcePath); }, [this] { runDecrypt(); }});
}

void ConverterApp::runEncrypt()
{
    if (batch.active()) {
        startBatch(encryptMode, encryptTargetPath);
        return;
    }
    startConversion(modes[0][encryptMode], encryptSourcePath, encryptTargetPath, singleFileOptions());
}

void ConverterApp::runDecrypt()
{
    if (batch.active()) {
        startBatch(decryptMode, decryptTargetPath);
        return;
    }
    startConversion(modes[1][decryptMode], decryptSourcePath, decryptTargetPath, singleFileOptions());
}

bool ConverterApp::converting() const
{
    return running != nullptr || boxToShow.has_value() || batch.running();
}

ImageDataOptions ConverterApp::singleFileOptions() const
{
    const bool encrypt = activePanel == 0;
    if ((encrypt ? encryptMode : decryptMode) != 0)
        return {};
    return applicableOptions(encrypt, pathText(encrypt ? encryptTargetPath : decryptTargetPath), imageOptions);
}

void ConverterApp::startConversion(const ConversionMode& mode, const PathField& source, const PathField& target,
                                   const ImageDataOptions& options)
{
    if (converting())
        return;
    // The conversion may write the file that plays.
    preview.stopPlaying();
    ConversionMode chosen = mode;
    // Without options the mode's own job runs, exactly as it always has.
    if (anyOption(options)) {
        const ConversionKind kind = activePanel == 0 ? ConversionKind::ImageToData : ConversionKind::DataToImage;
        chosen.job = [kind, options](const std::string& from, const std::string& to, ConversionProgress& progress) {
            return convertImageWith(kind, options, from, to, progress);
        };
    }
    running = std::make_unique<BackgroundConversion>(chosen, pathText(source), pathText(target));
}

void ConverterApp::cancelConversion()
{
    // The popup, if any, is left to the window that closes with it.
    boxToShow.reset();
    running.reset();
    popupOpen = false;
    batch.clear();
}

void ConverterApp::drawConversionPopup()
{
    if (!running)
        return;
    const BackgroundConversion& conversion = *running;
    const bool finished = conversion.finished();
    // Its box comes once the popup has gone from the screen.
    if (finished && !popupOpen) {
        boxToShow = conversion.report().box;
        lastResult = conversion.report().line;
        running.reset();
        return;
    }

    const float elapsed = conversion.elapsedSeconds();
    if (!beginProgressPopup(elapsed, popupOpen))
        return;
    ImGui::Text("%s", conversion.title().c_str());
    ImGui::Text("%s", conversion.files().c_str());
    const std::uint64_t total = conversion.progress().total.load(std::memory_order_relaxed);
    const std::uint64_t done = std::min(conversion.progress().done.load(std::memory_order_relaxed), total);
    const float fraction = total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.0f;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d %%", static_cast<int>(fraction * 100));
    ImGui::ProgressBar(fraction, ImVec2(-1, 0), percent);
    const int seconds = static_cast<int>(elapsed);
    ImGui::Text("Elapsed %d:%02d", seconds / 60, seconds % 60);
    // Once pressed it has done its part: the conversion stops at its next block.
    ImGui::BeginDisabled(conversion.cancelRequested());
    if (ImGui::Button("Cancel", ImVec2(120, 0)))
        running->cancel();
    ImGui::EndDisabled();
    if (finished) {
        ImGui::CloseCurrentPopup();
        popupOpen = false;
    }
    ImGui::EndPopup();
}

void ConverterApp::drawResultLine()
{
    // While a drag is over the window, the strip holds the drop's hint instead.
    if (lastResult.empty() || dragOver)
        return;
    // The free strip below the panels' last window, as a status line: no frame, no input.
    ImGui::SetNextWindowPos(kResultStrip.position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(kResultStrip.size, ImGuiCond_Always);
    ImGui::Begin("Result", nullptr,
                 kPanelWindowFlags | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::TextUnformatted(lastResult.c_str());
    ImGui::End();
}

void ConverterApp::chooseFileInto(PathField& field)
{
    const DialogResult chosen = runFileChooser(window);
    modalDialogRan = modalDialogRan || chosen.dialogRan();
    if (chosen.status == DialogStatus::Failed || chosen.status == DialogStatus::Unavailable) {
        const char* text = chosen.status == DialogStatus::Unavailable
                               ? "There is no file chooser; type the path into the field instead."
                               : "The file chooser could not be shown; type the path into the field instead.";
        postWindowNotice("OpenFile", text, chosen.why, MessageKind::Error);
        return;
    }
    if (chosen.status != DialogStatus::Done)
        return;
    if (!setPathText(field, chosen.path))
        showBox({"The chosen file's path is too long (more than 254 bytes).", "Error", MessageKind::Error});
}

void ConverterApp::showBox(const MessageText& message)
{
    const DialogResult shown = runMessageBox(window, message.text, message.caption, message.kind);
    modalDialogRan = modalDialogRan || shown.dialogRan();
    if (shown.status != DialogStatus::Done)
        postWindowNotice(message.caption, message.text, shown.why, message.kind);
}

bool ConverterApp::takeModalDialogRan()
{
    const bool ran = modalDialogRan;
    modalDialogRan = false;
    return ran;
}
