#include "panel_window.hpp"

#include "datafiles/audio_data.hpp"
#include "datafiles/image_conversions.hpp"

void ConverterApp::drawEncryptPanel()
{
    beginPanelWindow("OriginalFileName", ImVec2(50, 150), ImVec2(600, 80));
    ImGui::Text("Original File");
    ImGui::InputText("File Path", encryptSourcePath.data(), kPathFieldCapacity);
    if (ImGui::Button("OpenFile"))
        chooseFileInto(encryptSourcePath, window);
    ImGui::End();

    beginPanelWindow("EncryptFileName", ImVec2(50, 300), ImVec2(600, 80));
    ImGui::Text("Encrypted File Name");
    ImGui::InputText("File Path", encryptTargetPath.data(), kPathFieldCapacity);
    ImGui::End();

    beginPanelWindow("Mode to Encrypt", ImVec2(50, 400), ImVec2(600, 40));
    const char* const modes[] = {"Image to Data", "Audio to Data"};
    ImGui::Combo("Convert From", &encryptMode, modes, 2, -1);
    ImGui::End();

    beginPanelWindow("Encrypt_Button", ImVec2(50, 500), ImVec2(600, 65));
    if (ImGui::Button("Encrypt", ImVec2(600, 50)))
        runEncrypt();
    ImGui::End();
}

void ConverterApp::runEncrypt()
{
    if (encryptMode == 0)
        convertImageToData(pathText(encryptSourcePath), pathText(encryptTargetPath), window);
    else
        convertAudioToData(pathText(encryptSourcePath), pathText(encryptTargetPath));
}
