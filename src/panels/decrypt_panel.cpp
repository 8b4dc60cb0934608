#include "panel_window.hpp"

#include "datafiles/audio_data.hpp"
#include "datafiles/image_conversions.hpp"

void ConverterApp::drawDecryptPanel()
{
    beginPanelWindow("EncryptedFileName", ImVec2(50, 150), ImVec2(600, 80));
    ImGui::Text("Encrypted File");
    ImGui::InputText("File Path", decryptSourcePath.data(), kPathFieldCapacity);
    if (ImGui::Button("OpenFile"))
        chooseFileInto(decryptSourcePath, window);
    ImGui::End();

    beginPanelWindow("DecryptFileName", ImVec2(50, 300), ImVec2(600, 80));
    ImGui::Text("Decrypted File Name");
    ImGui::InputText("File Path", decryptTargetPath.data(), kPathFieldCapacity);
    ImGui::End();

    beginPanelWindow("Mode to Encrypt", ImVec2(50, 400), ImVec2(600, 40));
    const char* const modes[] = {"Data to Image", "Data to Audio"};
    ImGui::Combo("Convert From", &decryptMode, modes, 2, -1);
    ImGui::End();

    beginPanelWindow("Decrypt_Button", ImVec2(50, 500), ImVec2(600, 65));
    if (ImGui::Button("Decrypt", ImVec2(600, 50)))
        runDecrypt();
    ImGui::End();
}

void ConverterApp::runDecrypt()
{
    if (decryptMode == 0)
        convertDataToImage(pathText(decryptSourcePath), pathText(decryptTargetPath), window);
    else
        convertDataToAudio(pathText(decryptSourcePath), pathText(decryptTargetPath));
}
