/*
 * Decides each frame whether the shared progress popup is shown. Nothing shows before the delay.
 * After that the popup is opened once, then centred and given its fixed width on every frame.
 */
#include "progress_popup.hpp"

#include "background_conversion.hpp"
#include "panels/window_layout.hpp"

#include <imgui.h>

bool beginProgressPopup(float elapsedSeconds, bool& popupOpen)
{
    const char* const popupName = "Converting";
    if (!popupOpen) {
        // Work that finishes before kPopupDelaySeconds never shows a popup at all.
        if (elapsedSeconds < kPopupDelaySeconds)
            return false;
        // Opened only once; popupOpen keeps OpenPopup from being called again on later frames.
        ImGui::OpenPopup(popupName);
        popupOpen = true;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kProgressPopupWidth, 0), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(popupName, nullptr,
                                ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                    ImGuiWindowFlags_NoSavedSettings)) {
        // Not open after all: opened again next frame, or the outcome follows.
        popupOpen = false;
        return false;
    }
    return true;
}
