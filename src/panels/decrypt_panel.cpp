/*
 * Draws the decrypt panel and, when it runs, turns the data file at the source path into an image
 * or audio file at the target path.
 */
#include "panel_window.hpp"

#include "datafiles/audio_data.hpp"
#include "datafiles/image_conversions.hpp"

void ConverterApp::drawDecryptPanel()
{
    static const PanelText text = {"EncryptedFileName", "Encrypted File",  "DecryptFileName",
                                   "Decrypted File Name", {"Data to Image", "Data to Audio"},
                                   "Decrypt_Button",    "Decrypt"};
    drawPanel(text, {decryptSourcePath, decryptTargetPath, decryptMode}, window, [this] { runDecrypt(); });
}

void ConverterApp::runDecrypt()
{
    // Mode 0 is the first entry, "Data to Image"; any other value picks audio.
    if (decryptMode == 0)
        convertDataToImage(pathText(decryptSourcePath), pathText(decryptTargetPath), window);
    else
        convertDataToAudio(pathText(decryptSourcePath), pathText(decryptTargetPath));
}
