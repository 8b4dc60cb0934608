#pragma once
// The converter's state: what the user typed and chose in the two panels, and the operations
// that draw the panels and run their conversions. A conversion runs on a worker thread while the
// frames go on; its outcome is shown on the UI thread once it ends.

#include "background_conversion.hpp"
#include "conversion_modes.hpp"
#include "window_batch.hpp"
#include "desktop/desktop_services.hpp"
#include "desktop/file_drop.hpp"
#include "panels/panel_keyboard.hpp"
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
    // A drop onto the window: fills the active panel's source field and returns true, or tells
    // the user in the window why not and returns false. Several files or a folder become a batch.
    // Called between frames.
    bool takeFileDrop(const FileDrop& drop);
    // While a batch's files are being listed, frames go on to show how far it got.
    bool listingBatch() const { return batch.listing(); }
    // Whether the batch's watch converted or failed a file since the last call: a frame is due.
    bool takeWatchNews() { return batch.takeWatchNews(); }

    // The last conversion's result line: what it wrote, or why it wrote nothing; empty before the first.
    const std::string& resultLine() const { return lastResult; }

    // Whether a desktop dialog held up a frame since the last call: the frame loop then drops the
    // input that went stale meanwhile and draws what follows.
    bool takeModalDialogRan();

    sf::RenderWindow& window;
    int activePanel = 0;  // 0 = Encrypt, 1 = Decrypt
    PathField encryptSourcePath{};
    PathField encryptTargetPath{};
    int encryptMode = 0;  // 0 = Image to Data, 1 = Audio to Data
    PathField decryptSourcePath{};
    PathField decryptTargetPath{};
    int decryptMode = 0;  // 0 = Data to Image, 1 = Data to Audio
    // Where Tab and Enter act in the active panel.
    PanelKeyboard keyboard;
    // What the four modes run, [activePanel][mode]; tests put stand-ins here.
    ConversionModes modes = windowConversionModes();
    // What the active panel's source file holds, beside the panels.
    PreviewPanel preview;
    // Set by the frame loop: a drag that could be dropped is over the window.
    bool dragOver = false;
    // Many files at once: what a drop of several files or a folder, or a typed folder, stands for.
    WindowBatch batch;
    // What a game's pipeline may want of the images, as the command line's options: none until
    // set in a batch's list, then kept for every batch and every single image conversion.
    ImageDataOptions imageOptions;

private:
    void startConversion(const ConversionMode& mode, const PathField& source, const PathField& target,
                         const ImageDataOptions& options);
    // The options a single conversion of the active panel's mode takes, for its target.
    ImageDataOptions singleFileOptions() const;
    void drawConversionPopup();
    void drawResultLine();
    // OpenFile: the chosen path replaces the field; cancel leaves it as it was, and so does a
    // path too long for it, which the user is told about.
    void chooseFileInto(PathField& field);
    // A message box; what the desktop cannot show appears as a notice in our window instead.
    void showBox(const MessageText& message);
    void drawDropHint();
    // A source field that came to name a folder starts a batch; one that changed ends its batch.
    void followSourceField();
    bool takeBatchDrop(const FileDrop& drop);
    void startBatch(int mode, const PathField& target);

    // Its destructor stops and joins the worker, also when the app goes with a conversion running.
    std::unique_ptr<BackgroundConversion> running;
    bool popupOpen = false;
    std::optional<MessageText> boxToShow;
    std::string lastResult;
    bool modalDialogRan = false;
    bool dropTaken = false;
    int seenPanel_ = -1;
    std::string seenSource_;
};
