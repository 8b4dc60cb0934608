#include "imgui_driver.hpp"

#include <new>

ImGuiDriver::ImGuiDriver(std::function<void()> draw)
    : draw_(std::move(draw))
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 90.0f;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

ImGuiDriver::~ImGuiDriver()
{
    ImGui::DestroyContext();
}

void ImGuiDriver::frame()
{
    ImGui::NewFrame();
    draw_();
    ImGui::Render();
}

void ImGuiDriver::click(ImVec2 position)
{
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = position;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    frame();
}

void ImGuiDriver::type(const std::string& utf8)
{
    ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
    frame();
}

void ImGuiDriver::pickComboItem(ImVec2 position, int index)
{
    click(position);
    ImGuiWindow* popup = window("##Combo_00");
    IM_ASSERT(popup != nullptr && popup->Active && "the combo did not open");
    const ImGuiStyle& style = ImGui::GetStyle();
    const float itemHeight = ImGui::GetFontSize() + style.ItemSpacing.y;
    click(ImVec2(popup->Pos.x + 20, popup->Pos.y + style.WindowPadding.y + itemHeight * index + itemHeight / 2 - 2));
}

ImVec2 ImGuiDriver::lineCentre(ImVec2 windowPos, int line, float x)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float lineHeight = ImGui::GetFontSize() + style.FramePadding.y * 2;
    const float top = windowPos.y + style.WindowPadding.y + line * (lineHeight + style.ItemSpacing.y);
    return ImVec2(windowPos.x + x, top + lineHeight / 2);
}

ImGuiWindow* ImGuiDriver::window(const char* name)
{
    return ImGui::FindWindowByName(name);
}

sf::RenderWindow& unopenedWindow()
{
    alignas(sf::RenderWindow) static unsigned char storage[sizeof(sf::RenderWindow)];
    return *std::launder(reinterpret_cast<sf::RenderWindow*>(storage));
}
