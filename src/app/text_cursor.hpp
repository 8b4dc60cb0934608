#pragma once
// The blinking cursor of the text field being edited, which the frame loop draws frames for.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>

// How long the active field's cursor has blinked (ImGui's own clock for it); none while no
// field is being edited.
inline std::optional<float> activeTextCursorTime()
{
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.ActiveId == 0 || g.InputTextState.ID != g.ActiveId)
        return std::nullopt;
    return g.InputTextState.CursorAnim;
}
