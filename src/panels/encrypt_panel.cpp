/*
 * Draws the encrypt panel and, when it runs, converts the image or audio file at the source path
 * into data at the target path.
 */
#include "panel_window.hpp"

#include "datafiles/audio_data.hpp"
#include "datafiles/image_conversions.hpp"

void ConverterApp::drawEncryptPanel()
{
    static const PanelText text = {"OriginalFileName", "Original File",   "EncryptFileName",
                                   "Encrypted File Name", {"Image to Data", "Audio to Data"},
                                   "Encrypt_Button",   "Encrypt"};
    drawPanel(text, {encryptSourcePath, encryptTargetPath, encryptMode}, window, [this] { runEncrypt(); });
}

void ConverterApp::runEncrypt()
{
    // Mode 0 is the first entry, "Image to Data"; any other value picks audio.
    if (encryptMode == 0)
        convertImageToData(pathText(encryptSourcePath), pathText(encryptTargetPath), window);
    else
        convertAudioToData(pathText(encryptSourcePath), pathText(encryptTargetPath));
}
