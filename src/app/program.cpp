#include "program.hpp"

#include "converter_app.hpp"
#include "imgui_sfml/imgui_sfml.hpp"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/VideoMode.hpp>

namespace {

// SFML 2.5 centres new windows on X11 with the screen width as vertical offset, which puts the
// bottom of the window off a 1024 x 768 screen; centre it on the desktop ourselves.
void centreOnDesktop(sf::RenderWindow& window)
{
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    const sf::Vector2u size = window.getSize();
    const int x = (static_cast<int>(desktop.width) - static_cast<int>(size.x)) / 2;
    const int y = (static_cast<int>(desktop.height) - static_cast<int>(size.y)) / 2;
    window.setPosition(sf::Vector2i(x > 0 ? x : 0, y > 0 ? y : 0));
}

}  // namespace

int runProgram(int, char**)
{
    // Window, binding, state, clock: ConverterApp styles the context that Init creates.
    sf::RenderWindow window(sf::VideoMode(800, 600, 32), "Orvantis-Kelmrane",
                            sf::Style::Titlebar | sf::Style::Close, sf::ContextSettings());
    centreOnDesktop(window);
    window.setFramerateLimit(90);
    ImGui::SFML::Init(window, true);
    ConverterApp app(window);
    sf::Clock frameClock;

    // The close event still finishes its frame; the loop ends at the next check.
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            ImGui::SFML::ProcessEvent(event);
            if (event.type == sf::Event::Closed)
                window.close();
        }
        ImGui::SFML::Update(window, frameClock.restart());
        window.clear(sf::Color(0, 0, 0, 255));
        app.drawFrame();
        ImGui::SFML::Render(window);
        window.display();
    }

    ImGui::SFML::Shutdown();
    return 0;
}
