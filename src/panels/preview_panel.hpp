#pragma once
// The preview of the active panel's source file, drawn in the band right of the Option window,
// outside every panel window. The file is read on the preview's own thread; this side only
// draws what it finished.

#include "path_field.hpp"
#include "preview/preview_worker.hpp"

#include <SFML/Graphics/Texture.hpp>
#include <SFML/Window/Window.hpp>

#include <memory>

class PreviewPanel {
public:
    // activePanel and decryptMode as ConverterApp holds them; source is the active panel's field.
    // Thumbnails need the window's GL context: without an open window they are left out.
    void draw(const sf::Window& window, int activePanel, const PathField& source, int decryptMode);
    // True when the preview has something new to draw: a finished preview, or a reading's progress.
    bool wantsFrame();

private:
    void drawThumbnail(const std::shared_ptr<const PreviewFacts>& facts);

    PreviewWorker worker_;
    std::shared_ptr<const PreviewFacts> textureFacts_;  // whose thumbnail the texture holds
    std::unique_ptr<sf::Texture> texture_;  // made with the first thumbnail: it needs a GL context
};
