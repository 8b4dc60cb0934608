/*
 * Draws one panel as four fixed windows, source, target, mode and run, in the order Tab walks
 * them. The PanelKeyboard is begun once before any window, then consulted around each field and
 * before each later window, so its focus requests land on the next item or Begin drawn.
 */
#include "panel_window.hpp"

#include "window_layout.hpp"

namespace {

void beginPanelWindow(const char* name, const LayoutBox& box)
{
    // Size and position are forced every frame, so the window always sits in its layout box.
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
    PanelKeyboard& keyboard = fields.keyboard;
    keyboard.begin(readPanelKeys());

    beginPanelWindow(text.sourceWindow, kSourceBox);
    ImGui::Text("%s", text.sourceHeading);
    keyboard.beforeField(PanelStop::Source);
    // Both fields are labelled File Path but sit in different windows, so their ImGui IDs differ.
    ImGui::InputText("File Path", fields.source.data(), kPathFieldCapacity);
    keyboard.afterField(PanelStop::Source);
    if (ImGui::Button("OpenFile"))
        actions.openFile();
    ImGui::End();

    beginPanelWindow(text.targetWindow, kTargetBox);
    ImGui::Text("%s", text.targetHeading);
    keyboard.beforeField(PanelStop::Target);
    ImGui::InputText("File Path", fields.target.data(), kPathFieldCapacity);
    keyboard.afterField(PanelStop::Target);
    ImGui::End();

    keyboard.beforeWindow(PanelStop::Mode);
    beginPanelWindow("Mode to Encrypt", kModeBox);
    ImGui::Combo("Convert From", &fields.mode, text.modes, 2, -1);
    // Flips between the two modes: 0 becomes 1 and 1 becomes 0.
    if (keyboard.changeRequested())
        fields.mode = 1 - fields.mode;
    keyboard.highlight(PanelStop::Mode);
    ImGui::End();

    keyboard.beforeWindow(PanelStop::Run);
    beginPanelWindow(text.buttonWindow, kButtonBox);
    const bool clicked = ImGui::Button(text.button, kRunButtonSize);
    keyboard.highlight(PanelStop::Run);
    // A click and an Enter in the same frame still run the action once.
    if (clicked || keyboard.runRequested())
        actions.run();
    ImGui::End();
}
