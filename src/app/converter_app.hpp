#pragma once
// The converter's state: what the user typed and chose in the two panels, and the operations
// that draw the panels and run their conversions. A conversion runs on a worker thread while the
// frames go on; its outcome is shown on the UI thread once it ends.

#include "background_conversion.hpp"
#include "panels/path_field.hpp"
#include "panels/preview_panel.hpp"

#include <SFML/Graphics/RenderWindow.hpp>

#include <memory>
#include <optional>
#include <string>

class ConverterApp {
public:
    // Needs the ImGui context that ImGui::SFML::Init created.
    explicit ConverterApp(sf::RenderWindow& window);
    // Cancels a running conversion and waits for its worker.
    ~ConverterApp();
    ConverterApp(const ConverterApp&) = delete;
    ConverterApp& operator=(const ConverterApp&) = delete;

    void drawFrame();
    void drawEncryptPanel();
    void drawDecryptPanel();
    void runEncrypt();
    void runDecrypt();

    // True from a button press until the conversion's outcome has been shown.
    bool converting() const;
    // For a close request: stops the conversion at its next block and waits for it; its outcome
    // is dropped (a cancelled conversion leaves no file and the target as it was).
    void cancelConversion();

    sf::RenderWindow& window;
    int activePanel = 0;  // 0 = Encrypt, 1 = Decrypt
    PathField encryptSourcePath{};
    PathField encryptTargetPath{};
    int encryptMode = 0;  // 0 = Image to Data, 1 = Audio to Data
    PathField decryptSourcePath{};
    PathField decryptTargetPath{};
    int decryptMode = 0;  // 0 = Data to Image, 1 = Data to Audio
    // What the four modes run; tests put stand-ins here.
    ConversionFunctions conversions;
    // What the active panel's source file holds, beside the panels.
    PreviewPanel preview;

private:
    // Starts the panel's chosen mode: title is its name, image whether it is the image one.
    void runMode(const char* title, bool image, const PathField& sourceField, const PathField& targetField,
                 const ConversionFunctions::Image& imageConvert, const ConversionFunctions::Audio& audioConvert);
    void startConversion(const char* title, const std::string& source, const std::string& target, ConversionJob job);
    void drawConversionPopup();

    std::unique_ptr<BackgroundConversion> running;
    std::optional<ImageOutcome> outcomeToShow;
};
