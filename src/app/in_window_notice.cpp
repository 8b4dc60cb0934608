/*
 * Queues notices and shows the oldest as a centred modal popup, one per frame call. Posting only
 * appends to the queue. Drawing shows the front notice and removes it when OK or Enter is pressed,
 * so notices appear one after another in the order they were posted.
 */
#include "in_window_notice.hpp"

#include <imgui.h>

#include <deque>

namespace {

struct Notice {
    std::string caption;
    std::string text;
};

std::deque<Notice>& notices()
{
    // A function-local static: created on first use and shared by posting and drawing.
    static std::deque<Notice> queue;
    return queue;
}

}  // namespace

void postInWindowNotice(const std::string& caption, const std::string& text)
{
    notices().push_back({caption, text});
}

void drawInWindowNotices()
{
    if (notices().empty())
        return;
    const Notice& notice = notices().front();
    // The ### part keeps one popup identity whatever the caption.
    const std::string title = notice.caption + "###in-window-notice";
    // Opened only while not already open, so showing it every frame does not reopen it.
    if (!ImGui::IsPopupOpen(title.c_str()))
        ImGui::OpenPopup(title.c_str());
    const ImVec2 centre(ImGui::GetIO().DisplaySize.x / 2, ImGui::GetIO().DisplaySize.y / 2);
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(1.0f);
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoMove))
        return;
    ImGui::TextUnformatted(notice.text.c_str());
    const bool returnPressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    if (ImGui::Button("OK", ImVec2(120, 0)) || returnPressed) {
        // Removed only when dismissed; the next notice, if any, is shown under the same popup
        // identity from the next frame.
        notices().pop_front();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
