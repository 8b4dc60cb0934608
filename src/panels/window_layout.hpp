#pragma once
// Where everything sits in the fixed 800 x 600 window: the panels' four windows, the Option
// window, the preview, the strip below the panels and the drop's outline. What draws them and
// the tests that click them take their places from here.

#include <imgui.h>

struct LayoutBox {
    ImVec2 position;  // top left
    ImVec2 size;

    ImVec2 centre() const { return {position.x + size.x / 2, position.y + size.y / 2}; }
    ImVec2 end() const { return {position.x + size.x, position.y + size.y}; }
};

constexpr unsigned kWindowWidth = 800;
constexpr unsigned kWindowHeight = 600;

const LayoutBox kOptionBox{{50, 50}, {200, 60}};

// Both panels' windows, top to bottom.
const LayoutBox kSourceBox{{50, 150}, {600, 80}};
const LayoutBox kTargetBox{{50, 300}, {600, 80}};
const LayoutBox kModeBox{{50, 400}, {600, 40}};
const LayoutBox kButtonBox{{50, 500}, {600, 65}};
const ImVec2 kRunButtonSize(600, 50);

// Right of the Option window (which ends at x 250) and above the panels (which start at y 150).
const LayoutBox kPreviewBox{{258, 4}, {538, 142}};
const ImVec2 kWaveformSize(200, 64);

// Beside the source field, right of the panels: how many files a batch holds.
const LayoutBox kBatchCountBox{{654, 176}, {142, 30}};

// The free strip below the button's window: the result line, or a drop's hint over it.
const LayoutBox kResultStrip{{50, 568}, {700, 30}};
const ImVec2 kDropHintPosition(50, 574);
// A drop's outline runs this far outside the source field's window.
constexpr float kDropOutlineMargin = 4;

constexpr float kProgressPopupWidth = 420;
