#include "program.hpp"

#include "converter_app.hpp"
#include "display_check.hpp"
#include "datafiles/sound_format_table.hpp"
#include "desktop/file_drop.hpp"
#include "frame_pacing.hpp"
#include "quiet_window_creation.hpp"
#include "text_cursor.hpp"
#include "imgui_sfml/imgui_sfml.hpp"
#include "process/stop_signals.hpp"
#include "window_icon.hpp"
#include "panels/window_layout.hpp"

#include <imgui.h>

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/VideoMode.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>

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
    // Held while the window lives, so the X server keeps a client through SFML's connecting.
    const DisplayCheck display = checkDisplay();
    if (!display.missing.empty()) {
        std::fprintf(stderr, "%s\n", display.missing.c_str());
        return 1;
    }

    registerSoundFormatsAtStartUp();
    // Window, binding, state, clock: ConverterApp styles the context that Init creates.
    sf::RenderWindow window;
    {
        const QuietWindowCreation quiet;
        window.create(sf::VideoMode(kWindowWidth, kWindowHeight, 32), "Orvantis-Kelmrane", sf::Style::Titlebar | sf::Style::Close,
                      sf::ContextSettings());
    }
    centreOnDesktop(window);
    setWindowIcon(window);
    window.setFramerateLimit(90);
    ImGui::SFML::Init(window, true);
    ConverterApp app(window);
    FileDropTarget drops = acceptFileDrops(window);
    sf::Clock frameClock;
    // Killed or interrupted, the window closes as by its close button, so that a running
    // conversion leaves no temporary file behind.
    watchStopSignals();

    // The close event still finishes its frame; the loop ends at the next check. A frame is
    // drawn only when something can have changed (input, a running conversion, a blinking cursor,
    // a playing sound's position).
    sf::Clock uptime;
    sf::Time lastFrame = sf::Time::Zero, lastActivity = sf::Time::Zero;
    const auto closeWindow = [&] {
        // The window and the sound go at once; a running conversion stops at its next block.
        window.close();
        app.preview.stopPlaying();
        app.cancelConversion();
    };
    sf::Time cursorChange = kRepaintTime;  // after the last frame
    while (window.isOpen()) {
        bool input = false;
        sf::Event event;
        while (window.pollEvent(event)) {
            input = true;
            ImGui::SFML::ProcessEvent(event);
            if (event.type == sf::Event::Closed)
                closeWindow();
        }
        if (stopSignalReceived() && window.isOpen())
            closeWindow();
        const FileDropPoll drag =
            pollFileDrops(drops, [&app](const FileDrop& drop) { return app.takeFileDrop(drop); });
        app.dragOver = drag.dragOver;
        const sf::Time now = uptime.getElapsedTime();
        if (input || drag.activity || ImGui::SFML::InputPending() || app.converting() || app.listingBatch() ||
            app.preview.wantsFrame() || app.takeWatchNews())
            lastActivity = now;
        const sf::Time nextChange = app.preview.playing() ? std::min(kMovingFrameTime, cursorChange) : cursorChange;
        if (!frameDue(now - lastFrame, now - lastActivity, nextChange)) {
            sf::sleep(kIdleSleep);
            continue;
        }
        lastFrame = now;
        ImGui::SFML::Update(window, frameClock.restart());
        window.clear(sf::Color(0, 0, 0, 255));
        app.drawFrame();
        ImGui::SFML::Render(window);
        window.display();
        const std::optional<float> cursor = activeTextCursorTime();
        cursorChange = cursor ? untilCursorBlinks(*cursor) : kRepaintTime;
        // A conversion that ran or ended in this frame, or a desktop dialog that held it up:
        // what follows must be drawn, and the input that came during the dialog is stale.
        const bool dialogRan = app.takeModalDialogRan();
        if (dialogRan)
            ImGui::SFML::ReleaseInput(window);
        if (app.converting() || dialogRan)
            lastActivity = uptime.getElapsedTime();
    }

    ImGui::SFML::Shutdown();
    if (const int signal = stopSignalReceived())
        endByStopSignal(signal);
    return 0;
}
