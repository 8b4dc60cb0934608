/*
 * Keeps a queue of notices and shows the one at its head as a modal popup in the middle of the
 * display. postWindowNotice appends to the queue. drawWindowNotices, called every frame, opens the
 * popup for the front notice, and OK or Return removes that notice so the next frame shows the one
 * after it.
 */
#include "window_notices.hpp"

#include <imgui.h>

#include <deque>

namespace {

struct Notice {
    std::string caption;
    std::string text;
    std::string why;
    MessageKind kind;
};

std::deque<Notice>& notices()
{
    static std::deque<Notice> queue;
    return queue;
}

}  // namespace

void postWindowNotice(const std::string& caption, const std::string& text, const std::string& why, MessageKind kind)
{
    notices().push_back({caption, text, why, kind});
}

void drawWindowNotices()
{
    if (notices().empty())
        return;
    const Notice& notice = notices().front();
    // The ### part keeps one popup identity whatever the caption.
    const std::string title = notice.caption + "###desktop-notice";
    if (!ImGui::IsPopupOpen(title.c_str()))
        ImGui::OpenPopup(title.c_str());
    const ImVec2 centre(ImGui::GetIO().DisplaySize.x / 2, ImGui::GetIO().DisplaySize.y / 2);
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(1.0f);
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove))
        return;
    ImGui::TextUnformatted(notice.text.c_str());
    if (!notice.why.empty()) {
        ImGui::Separator();
        ImGui::TextUnformatted(notice.why.c_str());
    }
    // Return closes it too, as it closes the desktop's own boxes.
    const bool returnPressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    if (ImGui::Button("OK", ImVec2(120, 0)) || returnPressed) {
        // kind is copied first because pop_front destroys the notice that the reference points at.
        const MessageKind kind = notice.kind;
        notices().pop_front();
        ImGui::CloseCurrentPopup();
        playMessageBeep(kind);
    }
    ImGui::EndPopup();
}
