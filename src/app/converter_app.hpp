#pragma once
// The converter's state: what the user typed and chose in the two panels, and the operations
// that draw the panels and run their conversions once per frame.

#include <SFML/Graphics/RenderWindow.hpp>

#include <array>
#include <cstddef>
#include <string>

constexpr std::size_t kPathFieldCapacity = 255;

// NUL-terminated UTF-8, at most kPathFieldCapacity - 1 bytes of text, edited in place by ImGui.
using PathField = std::array<char, kPathFieldCapacity>;

// The text of a field up to its NUL.
std::string pathText(const PathField& field);

// Replaces the whole field with path; refuses (and leaves the field as it was) a path that does
// not fit, since a cut path would name another file or end inside a UTF-8 character.
bool setPathText(PathField& field, const std::string& path);

class ConverterApp {
public:
    // Needs the ImGui context that ImGui::SFML::Init created.
    explicit ConverterApp(sf::RenderWindow& window);

    void drawFrame();
    void drawEncryptPanel();
    void drawDecryptPanel();
    void runEncrypt();
    void runDecrypt();

    sf::RenderWindow& window;
    int activePanel = 0;  // 0 = Encrypt, 1 = Decrypt
    PathField encryptSourcePath{};
    PathField encryptTargetPath{};
    int encryptMode = 0;  // 0 = Image to Data, 1 = Audio to Data
    PathField decryptSourcePath{};
    PathField decryptTargetPath{};
    int decryptMode = 0;  // 0 = Data to Image, 1 = Data to Audio
};
