#include "converter_app.hpp"

#include "datafiles/image_conversions.hpp"
#include "panels/panel_window.hpp"
#include "panels/window_notices.hpp"

#include <imgui.h>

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
    if (outcomeToShow) {
        const ImageOutcome outcome = *outcomeToShow;
        outcomeToShow.reset();
        const OutcomeBox box = imageOutcomeBox(outcome);
        showBox(box.text, box.caption, box.kind);
    }

    // While a conversion runs nothing here takes input; the popup's dimming shows it, so the
    // widgets keep their look instead of fading for the first quarter second.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled(converting());
    ImGui::SetNextWindowPos(ImVec2(50, 50), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 60), ImGuiCond_Always);
    ImGui::Begin("Option", nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    const char* const panels[] = {"Encrypt", "Decrypt"};
    if (ImGui::Combo("Mode", &activePanel, panels, 2, -1)) {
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

    drawConversionPopup();
    drawWindowNotices();
}

void ConverterApp::drawEncryptPanel()
{
    drawPanel(kEncryptPanelText, {encryptSourcePath, encryptTargetPath, encryptMode}, 
              {[this] { chooseFileInto(encryptSourcePath); }, [this] { runEncrypt(); }});
}

void ConverterApp::drawDecryptPanel()
{
    drawPanel(kDecryptPanelText, {decryptSourcePath, decryptTargetPath, decryptMode}, 
              {[this] { chooseFileInto(decryptSourcePath); }, [this] { runDecrypt(); }});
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
        showBox("The chosen file's path is too long (more than 254 bytes).", "Error", MessageKind::Error);
}

void ConverterApp::showBox(const std::string& text, const std::string& caption, MessageKind kind)
{
    const DialogResult shown = runMessageBox(window, text, caption, kind);
    modalDialogRan = modalDialogRan || shown.dialogRan();
    if (shown.status != DialogStatus::Done)
        postWindowNotice(caption, text, shown.why, kind);
}

bool ConverterApp::takeModalDialogRan()
{
    const bool ran = modalDialogRan;
    modalDialogRan = false;
    return ran;
}
