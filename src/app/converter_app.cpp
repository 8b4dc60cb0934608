#include "converter_app.hpp"

#include "datafiles/image_conversions.hpp"
#include "desktop/desktop_services.hpp"
#include "panels/panel_window.hpp"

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
        showImageOutcome(window, outcome);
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
    preview.draw(window, activePanel, activePanel == 0 ? encryptSourcePath : decryptSourcePath, decryptMode);

    drawConversionPopup();
    drawDesktopNotices();
}

void ConverterApp::drawEncryptPanel()
{
    drawPanel(kEncryptPanelText, {encryptSourcePath, encryptTargetPath, encryptMode}, window, [this] { runEncrypt(); });
}

void ConverterApp::drawDecryptPanel()
{
    drawPanel(kDecryptPanelText, {decryptSourcePath, decryptTargetPath, decryptMode}, window, [this] { runDecrypt(); });
}
