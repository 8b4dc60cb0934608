#pragma once
// The preview of the active panel's source file, drawn in the band right of the Option window,
// outside every panel window. The file is read on the preview's own thread; this side only
// draws what it finished. A sound, or an audio data file, can be played from there: playing
// stops as soon as the field, the panel or the mode changes, or a conversion starts.

#include "path_field.hpp"
#include "playback/sound_playback.hpp"
#include "preview/preview_worker.hpp"

#include <SFML/Graphics/Texture.hpp>
#include <SFML/Window/Window.hpp>

#include <memory>
#include <string>

class PreviewPanel {
public:
    // activePanel and decryptMode as ConverterApp holds them; source is the active panel's field.
    // Thumbnails need the window's GL context: without an open window they are left out. note,
    // when not empty, is one more line below what the file holds.
    void draw(const sf::Window& window, int activePanel, const PathField& source, int decryptMode,
              const std::string& note = {});
    // True when the preview has something new to draw: a finished preview, a reading's progress,
    // or a playing that started or ended.
    bool wantsFrame();
    // While a sound plays its position moves: frames go on a few times a second.
    bool playing() const;
    void stopPlaying();

private:
    void drawThumbnail(const std::shared_ptr<const PreviewFacts>& facts);
    void drawPlayback(const PreviewFacts& facts);

    PreviewWorker worker_;
    std::shared_ptr<const PreviewFacts> textureFacts_;  // whose thumbnail the texture holds
    std::unique_ptr<sf::Texture> texture_;  // made with the first thumbnail: it needs a GL context
    PreviewRequest request_;                // what the field asked for in this frame
    // Made with the first press of Play: a program that plays nothing opens no sound device and
    // hears nothing from a missing one.
    std::unique_ptr<SoundPlayback> playback_;
    PreviewRequest playingRequest_;  // what playback_ plays
    bool drawnPlaying_ = false;      // whether the last frame showed it playing
};
