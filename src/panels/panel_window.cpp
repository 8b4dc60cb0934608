#include "panel_window.hpp"

#include "window_layout.hpp"

namespace {

void beginPanelWindow(const char* name, const LayoutBox& box)
{
    ImGui::SetNextWindowSize(box.size, ImGuiCond_Always);
    ImGui::SetNextWindowPos(box.position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::Begin(name, nullptr, kPanelWindowFlags);
}

}  // namespace

const PanelText kEncryptPanelText = {"OriginalFileName",    "Original File",
                                     "EncryptFileName",     "Encrypted File Name",
                                     {"Image to Data", "Audio to Data"}, "Encrypt_Button",
                                     "Encrypt"};
const PanelText kDecryptPanelText = {"EncryptedFileName",   "Encrypted File",
                                     "DecryptFileName",     "Decrypted File Name",
                                     {"Data to Image", "Data to Audio"}, "Decrypt_Button",
                                     "Decrypt"};

void drawPanel(const PanelText& text, PanelFields fields, const PanelActions& actions)
{
    beginPanelWindow(text.sourceWindow, kSourceBox);
    ImGui::Text("%s", text.sourceHeading);
    ImGui::InputText("File Path", fields.source.data(), kPathFieldCapacity);
    if (ImGui::Button("OpenFile"))
        actions.openFile();
    ImGui::End();

    beginPanelWindow(text.targetWindow, kTargetBox);
    ImGui::Text("%s", text.targetHeading);
    ImGui::InputText("File Path", fields.target.data(), kPathFieldCapacity);
    ImGui::End();

    beginPanelWindow("Mode to Encrypt", kModeBox);
    ImGui::Combo("Convert From", &fields.mode, text.modes, 2, -1);
    ImGui::End();

    beginPanelWindow(text.buttonWindow, kButtonBox);
    if (ImGui::Button(text.button, kRunButtonSize))
        actions.run();
    ImGui::End();
}
