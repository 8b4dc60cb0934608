#pragma once
// Drives an ImGui context with no window and no GPU, the way a person would: the mouse moves,
// presses and releases over frames, and text is typed into the focused field.

#include <imgui.h>
#include <imgui_internal.h>

#include <SFML/Graphics/RenderWindow.hpp>

#include <functional>
#include <string>

class ImGuiDriver {
public:
    // Creates the context, its font atlas and an 800 x 600 display; draw is called every frame.
    explicit ImGuiDriver(std::function<void()> draw);
    ~ImGuiDriver();

    void frame();
    // Runs frames until done() holds, for at most ten seconds of wall time; false on timeout.
    bool framesUntil(const std::function<bool()>& done);
    void click(ImVec2 position);
    void type(const std::string& utf8);
    // Picks item `index` of the combo whose frame's centre is at position.
    void pickComboItem(ImVec2 position, int index);

    // The centre of the line of a framed widget: `line` 0 is the first line of a window without
    // title bar, each text or framed widget taking one line.
    static ImVec2 lineCentre(ImVec2 windowPos, int line, float x = 60);
    static ImGuiWindow* window(const char* name);

    // The characters a window drew in the last frame, in order, without spaces (which draw
    // nothing): read back from its glyph quads, so it is what a person would see.
    static std::string drawnText(const ImGuiWindow* window);

private:
    std::function<void()> draw_;
};

// Stand-in for the program's window: never opened and never touched, since the tests link the
// recording desktop services, which ignore it. Creating a real one would need an X display.
sf::RenderWindow& unopenedWindow();
