#pragma once
// Images and image data files made by the tests themselves.

#include "data_files.hpp"
#include "scratch_folder.hpp"

#include "datafiles/image_data.hpp"

#include <SFML/Graphics/Image.hpp>

#include <cstdint>
#include <ostream>
#include <string>

// Neighbouring pixels differ in every channel, so a swapped channel, row or column shows; alpha
// takes 0, 255 and values between. An opaque one is for formats that drop alpha.
sf::Image patternImage(unsigned width, unsigned height);
sf::Image opaquePatternImage(unsigned width, unsigned height);

// The pixels as SFML holds them: RGBA, rows top to bottom.
Bytes pixelBytes(const sf::Image& image);

// A data file as the layout defines it, of the image's pixels.
Bytes dataFileOf(const sf::Image& image);

// A 3 x 2 GIF written byte by byte: palette red, green, blue, white; index 3 is transparent.
// Pixels, rows top to bottom: red green blue / transparent red green.
Bytes tinyGif();

// Saves through SFML; fails the test when SFML cannot write it.
void saveImage(const sf::Image& image, const std::string& path);
// Loads through SFML; an empty image when SFML cannot read it.
sf::Image loadImage(const std::string& path);

enum class Direction { ImageToData, DataToImage };
void PrintTo(Direction direction, std::ostream* out);

// imageFileToData or dataToImageFile.
ImageOutcome convert(Direction direction, const std::string& source, const std::string& target);
// A valid source for the direction, made in the folder: a 3 x 2 PNG or a 3 x 2 data file.
std::string validSource(Direction direction, const ScratchFolder& folder);
// The outcome when the direction's target cannot be written.
ImageOutcome targetRefused(Direction direction);
