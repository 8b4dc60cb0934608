/*
 * Decodes the PNG bytes built into the program and sets them as the window's icon; if decoding
 * fails, nothing changes.
 */
#include "window_icon.hpp"

#include <SFML/Graphics/Image.hpp>

#include <cstddef>

extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

void setWindowIcon(sf::Window& window)
{
    sf::Image icon;
    if (icon.loadFromMemory(kWindowIconPng, kWindowIconPngSize))
        window.setIcon(icon.getSize().x, icon.getSize().y, icon.getPixelsPtr());
}
