/*
 * Runs an ImGui context with no window for tests: each frame is NewFrame, the caller's draw, then
 * Render. Mouse and text input are set in ImGuiIO between frames. Windows are found by name in
 * ImGui's internal list, and the text they drew is read back from their draw-list vertices.
 */
#include "imgui_driver.hpp"

#include <chrono>
#include <new>
#include <thread>

ImGuiDriver::ImGuiDriver(std::function<void()> draw)
    : draw_(std::move(draw))
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ini file, so window positions saved by earlier runs cannot move the spots tests click.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    // A fixed frame time keeps time-based widget behaviour the same on every run.
    io.DeltaTime = 1.0f / 90.0f;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // ImGui needs its font atlas built before the first NewFrame; the pixels themselves go
    // nowhere.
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

bool ImGuiDriver::framesUntil(const std::function<bool()>& done)
{
    // done is checked before each frame, so a condition that already holds runs no frame at all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        frame();
        // The 1 ms pause gives work on other threads time to progress between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ImGuiDriver::click(ImVec2 position)
{
    ImGuiIO& io = ImGui::GetIO();
    // Move, press and release each get their own frame, because ImGui sees a click from changes
    // between frames; the extra frame draws what the click caused.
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
    // The characters reach the widget with keyboard focus on the next frame.
    ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
    frame();
}

void ImGuiDriver::pickComboItem(ImVec2 position, int index)
{
    click(position);
    // "##Combo_00" is the name ImGui gives the popup of a combo opened from a window's top level.
    ImGuiWindow* popup = window("##Combo_00");
    IM_ASSERT(popup != nullptr && popup->Active && "the combo did not open");
    const ImGuiStyle& style = ImGui::GetStyle();
    // Items are font size plus item spacing tall; with a 13 px font and 4 px spacing, item 2 is
    // aimed 17 * 2 + 8.5 - 2 = 40.5 px below the popup's padding, 20 px in.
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

std::string ImGuiDriver::drawnText(const ImGuiWindow* window)
{
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    std::string text;
    // A glyph is a quad whose first corner has the glyph's top-left texture coordinates and
    // whose third has its bottom-right ones.
    for (int i = 0; i + 2 < vertices.Size; ++i) {
        // Only visible ASCII glyphs of the first font can match, so other characters drop out of
        // the text.
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible && glyph.Codepoint < 128 && vertices[i].uv.x == glyph.U0 &&
                vertices[i].uv.y == glyph.V0 && vertices[i + 2].uv.x == glyph.U1 && vertices[i + 2].uv.y == glyph.V1) {
                text += static_cast<char>(glyph.Codepoint);
                // Together with the loop's increment this skips all 4 vertices of the matched
                // quad.
                i += 3;
                break;
            }
        }
    }
    return text;
}

sf::RenderWindow& unopenedWindow()
{
    // Raw storage sized and aligned for a RenderWindow whose constructor never runs, so no display
    // is needed; std::launder gives a usable pointer into it.
    alignas(sf::RenderWindow) static unsigned char storage[sizeof(sf::RenderWindow)];
    return *std::launder(reinterpret_cast<sf::RenderWindow*>(storage));
}
