#include "imgui_sfml.hpp"

#include "input_queue.hpp"

#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <SFML/Graphics/Texture.hpp>
#include <SFML/Window/Clipboard.hpp>
#include <SFML/Window/Context.hpp>

#include <algorithm>
#include <deque>
#include <string>

namespace ImGui {
namespace SFML {
namespace {

struct BindingData {
    std::deque<sf::Event> queue;
    std::string clipboard;  // ImGui keeps the pointer we return until the next call
};

BindingData* bindingData()
{
    return ImGui::GetCurrentContext() ? static_cast<BindingData*>(ImGui::GetIO().BackendPlatformUserData) : nullptr;
}

const char* getClipboardText(void* userData)
{
    auto* data = static_cast<BindingData*>(userData);
    const std::basic_string<sf::Uint8> utf8 = sf::Clipboard::getString().toUtf8();
    data->clipboard.assign(utf8.begin(), utf8.end());
    return data->clipboard.c_str();
}

void setClipboardText(void*, const char* text)
{
    sf::Clipboard::setString(sf::String::fromUtf8(text, text + std::char_traits<char>::length(text)));
}

}  // namespace

bool Init(sf::RenderWindow& window, bool loadDefaultFont)
{
    IM_ASSERT(bindingData() == nullptr && "ImGui::SFML::Init called twice without Shutdown");
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    auto* data = new BindingData();
    io.BackendPlatformUserData = data;
    io.BackendPlatformName = "orvantis_imgui_sfml";
    io.DisplaySize = ImVec2(static_cast<float>(window.getSize().x), static_cast<float>(window.getSize().y));
    setKeyMap(io);
    io.GetClipboardTextFn = getClipboardText;
    io.SetClipboardTextFn = setClipboardText;
    io.ClipboardUserData = data;

    if (loadDefaultFont)
        io.Fonts->AddFontDefault();
    if (!window.setActive(true))
        return false;
    return ImGui_ImplOpenGL2_Init() && ImGui_ImplOpenGL2_CreateFontsTexture();
}

void ProcessEvent(const sf::Event& event)
{
    BindingData* data = bindingData();
    IM_ASSERT(data != nullptr && "ImGui::SFML::ProcessEvent before Init");
    // SFML on X11 sends both wheel events; the deprecated one would double every scroll.
    if (event.type == sf::Event::MouseWheelMoved)
        return;
    data->queue.push_back(event);
}

void Update(sf::RenderWindow& window, sf::Time dt)
{
    BindingData* data = bindingData();
    IM_ASSERT(data != nullptr && "ImGui::SFML::Update before Init");
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(window.getSize().x), static_cast<float>(window.getSize().y));
    // ImGui asserts on a zero delta; a stall (a modal dialog) must not look like one huge frame.
    // An idle window's frames come up to a second apart and keep their real time: the text
    // cursor blinks by it.
    io.DeltaTime = std::clamp(dt.asSeconds(), 1.0f / 1000.0f, 1.0f);
    applyQueuedInput(io, data->queue);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
}

void Render(sf::RenderWindow& window)
{
    IM_ASSERT(bindingData() != nullptr && "ImGui::SFML::Render before Init");
    window.pushGLStates();
    // SFML may leave a texture and its texture matrix bound, which garbles ImGui's glyphs.
    sf::Texture::bind(nullptr);
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    window.popGLStates();
}

void Shutdown()
{
    BindingData* data = bindingData();
    IM_ASSERT(data != nullptr && "ImGui::SFML::Shutdown before Init");
    // The window's context is gone by now; a context of SFML's shared group frees the font texture.
    sf::Context context;
    ImGui_ImplOpenGL2_Shutdown();
    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformUserData = nullptr;
    io.ClipboardUserData = nullptr;
    delete data;
    ImGui::DestroyContext();
}

bool InputPending()
{
    const BindingData* data = bindingData();
    return data != nullptr && !data->queue.empty();
}

void ReleaseInput(sf::Window& window)
{
    sf::Event event;
    while (window.pollEvent(event)) {
    }
    BindingData* data = bindingData();
    if (data == nullptr)
        return;
    data->queue.clear();
    releaseAllInput(ImGui::GetIO());
}

}  // namespace SFML
}  // namespace ImGui
