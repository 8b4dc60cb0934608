#include "panel_window.hpp"

#include "desktop/desktop_services.hpp"

void beginPanelWindow(const char* name, ImVec2 position, ImVec2 size)
{
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::SetNextWindowPos(position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::Begin(name, nullptr, kPanelWindowFlags);
}

void chooseFileInto(PathField& field, sf::Window& window)
{
    const std::string path = chooseFile(window);
    if (path.empty())
        return;
    if (!setPathText(field, path))
        showMessage(window, "The chosen file's path is too long (more than 254 bytes).", "Error",
                    MessageKind::Error);
}
