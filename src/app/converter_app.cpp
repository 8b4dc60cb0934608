#include "converter_app.hpp"

#include "desktop/desktop_services.hpp"

#include <imgui.h>

#include <cstring>

std::string pathText(const PathField& field)
{
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

bool setPathText(PathField& field, const std::string& path)
{
    if (path.size() >= field.size())
        return false;
    field.fill('\0');
    std::memcpy(field.data(), path.data(), path.size());
    return true;
}

ConverterApp::ConverterApp(sf::RenderWindow& window)
    : window(window)
{
    // The IO settings stay as ImGui made them, its imgui.ini included.
    ImGui::GetIO();
    ImGui::StyleColorsClassic();
}

void ConverterApp::drawFrame()
{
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
    drawDesktopNotices();
}
