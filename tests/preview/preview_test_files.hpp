#pragma once
// Source files the preview tests make for themselves: images through SFML's writers, sounds
// through SFML's and by hand, data files byte by byte.

#include "audio_data_test_files.hpp"
#include "data_files.hpp"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <string>

// Left half red, right half blue, the top-left corner transparent.
inline sf::Image redAndBlue(unsigned width, unsigned height, unsigned transparentCorner)
{
    sf::Image image;
    image.create(width, height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            image.setPixel(x, y, x < transparentCorner && y < transparentCorner ? sf::Color(0, 255, 0, 0)
                                 : x < width / 2                                 ? sf::Color::Red
                                                                                 : sf::Color::Blue);
    return image;
}

inline std::string savedImage(const ScratchFolder& folder, const sf::Image& image, const std::string& name)
{
    const std::string path = folder.path(name);
    EXPECT_TRUE(image.saveToFile(path)) << name;
    return path;
}

inline Bytes pixelsOf(const sf::Image& image)
{
    const sf::Uint8* pixels = image.getPixelsPtr();
    return Bytes(pixels, pixels + std::size_t{image.getSize().x} * image.getSize().y * 4);
}

// Silent for its first half, then a full-scale square wave.
inline Samples silenceThenLoud(std::size_t frames, unsigned channelCount)
{
    Samples samples(frames * channelCount, 0);
    for (std::size_t i = frames / 2 * channelCount; i < samples.size(); ++i)
        samples[i] = (i / channelCount) % 2 ? 30000 : -30000;
    return samples;
}
