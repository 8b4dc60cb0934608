#include "panel_keyboard.hpp"

#include <imgui_internal.h>

namespace {

bool pressed(ImGuiKey key)
{
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

bool isField(PanelStop stop)
{
    return stop == PanelStop::Source || stop == PanelStop::Target;
}

}  // namespace

PanelKeys readPanelKeys()
{
    const ImGuiIO& io = ImGui::GetIO();
    PanelKeys keys;
    const bool tab = !io.KeyCtrl && !io.KeyAlt && pressed(ImGuiKey_Tab);
    keys.tab = tab && !io.KeyShift;
    keys.backTab = tab && io.KeyShift;
    keys.enter = pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter);
    keys.change = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Space)) ||
                  ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) ||
                  ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow));
    for (int button = 0; button < 3; ++button)
        keys.click = keys.click || ImGui::IsMouseClicked(button);
    return keys;
}

bool modeSwitchPressed()
{
    const ImGuiIO& io = ImGui::GetIO();
    return io.KeyCtrl && !io.KeyAlt && pressed(ImGuiKey_Tab);
}

PanelStop nextPanelStop(PanelStop from, bool backwards)
{
    static const PanelStop order[] = {PanelStop::Source, PanelStop::Target, PanelStop::Mode, PanelStop::Run};
    const int count = 4;
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (order[i] == from)
            index = i;
    if (index < 0)
        return backwards ? order[count - 1] : order[0];
    return order[(index + (backwards ? count - 1 : 1)) % count];
}

void PanelKeyboard::begin(const PanelKeys& keys)
{
    // Nothing here while a conversion runs and the panel is disabled.
    const bool disabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
    run = change = moved = false;
    if (disabled)
        return;
    if (keys.click && !isField(stop))
        stop = PanelStop::None;
    // Enter ends editing in the field (ImGui deactivates it) and presses the button, as on a form.
    run = keys.enter && (isField(stop) || stop == PanelStop::Run);
    change = keys.change && stop == PanelStop::Mode;
    // A panel's windows take no focus in the frame they first appear in, so the new panel's
    // source field is asked for one frame later.
    const bool toSource = framesToSource > 0 && --framesToSource == 0;
    if (keys.tab || keys.backTab || toSource) {
        stop = toSource ? PanelStop::Source : nextPanelStop(stop, keys.backTab);
        moved = true;
        fieldPending = isField(stop);
    }
}

void PanelKeyboard::beforeField(PanelStop field)
{
    if (moved && stop == field)
        ImGui::SetKeyboardFocusHere();
}

void PanelKeyboard::afterField(PanelStop field)
{
    // In the frame Tab leaves it the field is still active; the focus has moved on all the same.
    const bool leaving = moved && stop != field;
    if (ImGui::IsItemActive() && !leaving) {
        stop = field;
        fieldPending = false;
        return;
    }
    // The field Tab last left, or one the user clicked away from, Enter or Escape ended.
    if (stop == field && !fieldPending && !moved)
        stop = PanelStop::None;
    if (stop == field && fieldPending && !moved)
        fieldPending = false;
}

void PanelKeyboard::beforeWindow(PanelStop windowStop)
{
    // The window takes ImGui's focus, so a path field still being edited lets go of the keyboard.
    if (moved && stop == windowStop)
        ImGui::SetNextWindowFocus();
}

void PanelKeyboard::highlight(PanelStop highlighted)
{
    if (stop != highlighted)
        return;
    // Drawn as ImGui draws its own navigation highlight: 2 pixels wide, a little outside the item.
    const float thickness = 2.0f;
    const float distance = 3.0f + thickness / 2;
    const ImVec2 min(ImGui::GetItemRectMin().x - distance, ImGui::GetItemRectMin().y - distance);
    const ImVec2 max(ImGui::GetItemRectMax().x + distance, ImGui::GetItemRectMax().y + distance);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->PushClipRect(min, max, false);
    drawList->AddRect(ImVec2(min.x + thickness / 2, min.y + thickness / 2),
                      ImVec2(max.x - thickness / 2, max.y - thickness / 2),
                      ImGui::GetColorU32(ImGuiCol_NavHighlight), ImGui::GetStyle().FrameRounding, 0, thickness);
    drawList->PopClipRect();
}

void PanelKeyboard::focusFirst()
{
    stop = PanelStop::None;
    framesToSource = 2;
}
