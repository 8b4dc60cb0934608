/*
 * Draws the preview window: what the worker read about the source file, as text plus a thumbnail
 * or a waveform with a Play button. Each frame sends the current path and mode to the worker,
 * stops playback that belongs to another request, and draws whatever state the worker reports. The
 * playback object is created on the first Play press and kept; drawnPlaying_ records what the last
 * frame showed, so wantsFrame can ask for a frame when playback ends on its own.
 */
#include "preview_panel.hpp"

#include "panel_window.hpp"
#include "window_layout.hpp"
#include "preview/preview_text.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Never takes the focus from the field being typed in, nor comes in front of anything; only its
// Play button takes clicks.
constexpr ImGuiWindowFlags kPreviewFlags = kPanelWindowFlags | ImGuiWindowFlags_NoFocusOnAppearing |
                                           ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;

// The encrypt panel (0) previews the source as a media file whatever decryptMode is; otherwise
// decryptMode picks image or audio data.
PreviewMode modeOf(int activePanel, int decryptMode)
{
    if (activePanel == 0)
        return PreviewMode::MediaFile;
    return decryptMode == 0 ? PreviewMode::ImageData : PreviewMode::AudioData;
}

// Playable only for sound kinds read without a problem and with at least one frame.
bool playable(const PreviewFacts& facts)
{
    return (facts.kind == PreviewKind::Sound || facts.kind == PreviewKind::AudioData) && facts.problem.empty() &&
           facts.frames > 0;
}

PlaybackSource playbackSourceOf(const PreviewFacts& facts, const std::string& path)
{
    const PlaybackKind kind = facts.kind == PreviewKind::Sound ? PlaybackKind::SoundFile : PlaybackKind::AudioData;
    return {path, kind, facts.sampleRate, facts.channelCount, facts.frames};
}

// cursor: how far a playing has got, from 0 to 1; negative when nothing plays.
void drawWaveform(const Waveform& waveform, float cursor)
{
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + kWaveformSize.x, origin.y + kWaveformSize.y), IM_COL32(20, 24, 40, 255));
    const float middle = origin.y + kWaveformSize.y / 2;
    // Fits a 16-bit peak into half the height less one pixel; for a height of 64, a peak of 32767
    // lands about 31 pixels from the middle.
    const float scale = (kWaveformSize.y / 2 - 1) / 32768.0f;
    draw->AddLine(ImVec2(origin.x, middle), ImVec2(origin.x + kWaveformSize.x, middle), IM_COL32(80, 80, 110, 255));
    const std::size_t columns = waveform.columns.size();
    for (std::size_t i = 0; i < columns; ++i) {
        const float x = origin.x + static_cast<float>(i) * kWaveformSize.x / static_cast<float>(columns);
        const WaveColumn& peak = waveform.columns[i];
        // The extra pixel on the low end keeps a silent column visible.
        draw->AddLine(ImVec2(x, middle - peak.high * scale), ImVec2(x, middle - peak.low * scale + 1),
                      IM_COL32(110, 200, 120, 255));
    }
    if (cursor >= 0) {
        // The cursor is clamped to 1 and scaled by width - 1, so it stays inside the box at the
        // end.
        const float x = origin.x + std::min(cursor, 1.0f) * (kWaveformSize.x - 1);
        draw->AddLine(ImVec2(x, origin.y), ImVec2(x, origin.y + kWaveformSize.y), IM_COL32(255, 255, 255, 255));
    }
    // The draw list does not move ImGui's cursor, so the Dummy reserves the waveform's space.
    ImGui::Dummy(kWaveformSize);
}

}  // namespace

void PreviewPanel::draw(const sf::Window& window, int activePanel, const PathField& source, int decryptMode,
                        const std::string& note)
{
    request_ = {pathText(source), modeOf(activePanel, decryptMode)};
    worker_.show(request_);
    // Another file, panel or mode: what plays is no longer what the preview shows.
    if (playing() && playingRequest_ != request_)
        stopPlaying();
    // wantsFrame compares this with playing() to notice playback changing between frames.
    drawnPlaying_ = playing();
    const PreviewWorker::State state = worker_.state();
    if (!state.facts && !state.reading)
        return;
    const std::vector<std::string> lines = state.facts ? previewLines(*state.facts) : std::vector<std::string>{};
    // A finished read with no lines to show draws no window.
    if (!state.reading && lines.empty())
        return;

    ImGui::SetNextWindowPos(kPreviewBox.position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(kPreviewBox.size, ImGuiCond_Always);
    ImGui::Begin("Preview", nullptr, kPreviewFlags);
    if (state.reading) {
        // Guards a total of 0; otherwise 3 of 8 done gives 3 * 100 / 8 = 37 %.
        const int percent = state.total ? static_cast<int>(state.done * 100 / state.total) : 0;
        ImGui::Text("reading... %d %%", percent);
    } else {
        const PreviewFacts& facts = *state.facts;
        if (facts.thumbnail && window.isOpen()) {
            drawThumbnail(state.facts);
            ImGui::SameLine();
        } else if (!facts.waveform.columns.empty()) {
            ImGui::BeginGroup();
            const bool cursor = drawnPlaying_ && playingRequest_ == request_;
            drawWaveform(facts.waveform, cursor ? static_cast<float>(playback_->playedFrames()) / facts.frames : -1.0f);
            if (playable(facts))
                drawPlayback(facts);
            ImGui::EndGroup();
            ImGui::SameLine();
        }
        ImGui::BeginGroup();
        ImGui::PushTextWrapPos(0.0f);
        for (const std::string& line : lines)
            ImGui::TextUnformatted(line.c_str());
        if (!note.empty())
            ImGui::TextUnformatted(note.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();
    }
    ImGui::End();
}

void PreviewPanel::drawThumbnail(const std::shared_ptr<const PreviewFacts>& facts)
{
    const Thumbnail& thumbnail = *facts->thumbnail;
    // Compared by pointer: only a new facts object uploads, so the same image is not sent each
    // frame.
    if (textureFacts_ != facts) {
        // Uploaded once per preview, on this thread, which holds the window's GL context.
        if (!texture_)
            texture_ = std::make_unique<sf::Texture>();
        // If create fails, nothing is drawn and textureFacts_ stays as it was, so the upload is
        // tried again next frame.
        if (!texture_->create(thumbnail.width, thumbnail.height))
            return;
        texture_->update(thumbnail.rgba.data());
        textureFacts_ = facts;
    }
    // Our binding draws through ImGui's OpenGL renderer, whose texture IDs are GL texture names.
    const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture_->getNativeHandle()));
    ImGui::Image(id, ImVec2(static_cast<float>(thumbnail.width), static_cast<float>(thumbnail.height)));
}

void PreviewPanel::drawPlayback(const PreviewFacts& facts)
{
    // Whether there is a device is known once Play was first pressed, which opens it.
    const bool available = !playback_ || playback_->deviceAvailable();
    ImGui::BeginDisabled(!available);
    // The ### suffix gives both labels one ID, so the button stays the same item when its label
    // flips.
    if (ImGui::Button(drawnPlaying_ ? "Stop###Playback" : "Play###Playback")) {
        if (!playback_)
            playback_ = std::make_unique<SoundPlayback>();
        if (drawnPlaying_)
            stopPlaying();
        else if (playback_->play(playbackSourceOf(facts, request_.path)))
            playingRequest_ = request_;
    }
    ImGui::EndDisabled();
    if (!available) {
        ImGui::SameLine();
        ImGui::TextUnformatted("no sound device");
    }
}

bool PreviewPanel::wantsFrame()
{
    // A frame is wanted when the worker has news, a read is still going, or playback changed since
    // it was drawn.
    return worker_.takeNews() || worker_.state().reading || playing() != drawnPlaying_;
}

bool PreviewPanel::playing() const
{
    return playback_ && playback_->playing();
}

void PreviewPanel::stopPlaying()
{
    if (playback_)
        playback_->stop();
}
