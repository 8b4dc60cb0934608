/*
 * Builds the inputs the image tests share: patterned SFML images, their raw pixel bytes and data
 * files, and a GIF written byte by byte. It also wraps saving and loading through SFML. A
 * Direction picks between imageFileToData and dataToImageFile, chooses the matching valid source,
 * and gives the outcome expected when the target is refused.
 */
#include "image_samples.hpp"

#include <gtest/gtest.h>

sf::Image patternImage(unsigned width, unsigned height)
{
    sf::Image image;
    image.create(width, height);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const unsigned index = y * width + x;
            // Alpha cycles through 0, 255 and then a computed value with the pixel's index. Index
            // 2 gives (2*67+5)%256 = 139, and index 3 gives 206.
            const unsigned alpha = index % 4 == 0 ? 0 : index % 4 == 1 ? 255 : (index * 67 + 5) % 256;
            // Each channel wraps through the Uint8 cast. For example, pixel (1,0) gets red 38,
            // green 10 and blue 91.
            image.setPixel(x, y,
                           sf::Color(static_cast<sf::Uint8>(x * 37 + y * 11 + 1), static_cast<sf::Uint8>(y * 53 + x * 3 + 7),
                                     static_cast<sf::Uint8>(x * y * 7 + 91), static_cast<sf::Uint8>(alpha)));
        }
    }
    return image;
}

sf::Image opaquePatternImage(unsigned width, unsigned height)
{
    // Colour channels stay exactly those of patternImage; only alpha is forced to 255.
    sf::Image image = patternImage(width, height);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            sf::Color color = image.getPixel(x, y);
            color.a = 255;
            image.setPixel(x, y, color);
        }
    }
    return image;
}

Bytes pixelBytes(const sf::Image& image)
{
    const sf::Uint8* pixels = image.getPixelsPtr();
    // Width is widened to size_t before multiplying, so a large image cannot overflow unsigned
    // arithmetic; each pixel takes 4 bytes.
    const std::size_t count = std::size_t{image.getSize().x} * image.getSize().y * 4;
    // A null pixel pointer yields empty Bytes instead of copying count bytes from it.
    return pixels ? Bytes(pixels, pixels + count) : Bytes();
}

Bytes dataFileOf(const sf::Image& image)
{
    return imageDataFile(image.getSize().x, image.getSize().y, pixelBytes(image));
}

Bytes tinyGif()
{
    return {
        'G', 'I', 'F', '8', '9', 'a',
        3, 0, 2, 0,              // logical screen 3 x 2
        0x81, 0, 0,              // global palette of 4 colours, background 0, no aspect ratio
        255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
        0x21, 0xF9, 4, 0x01, 0, 0, 3, 0,  // graphic control: colour 3 is transparent
        0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0,  // the image covers the whole screen, no local palette
        // LZW, minimum code size 2, so 3-bit codes: clear (4) before the table would grow to
        // 4-bit codes, every pixel a literal, then end (5): 4 0 1 4 2 3 4 0 1 5.
        2, 4, 0x44, 0xA8, 0x11, 0x29, 0,
        0x3B,
    };
}

void saveImage(const sf::Image& image, const std::string& path)
{
    // A failed ASSERT here returns only from this helper, so the calling test goes on after the
    // failure is recorded.
    ASSERT_TRUE(image.saveToFile(path)) << path;
}

sf::Image loadImage(const std::string& path)
{
    sf::Image image;
    // The result of the load is ignored; when it fails, the default-constructed image is returned.
    image.loadFromFile(path);
    return image;
}

void PrintTo(Direction direction, std::ostream* out)
{
    *out << (direction == Direction::ImageToData ? "Image to Data" : "Data to Image");
}

ImageOutcome convert(Direction direction, const std::string& source, const std::string& target)
{
    return direction == Direction::ImageToData ? imageFileToData(source, target) : dataToImageFile(source, target);
}

std::string validSource(Direction direction, const ScratchFolder& folder)
{
    if (direction == Direction::ImageToData) {
        saveImage(patternImage(3, 2), folder.path("source.png"));
        return folder.path("source.png");
    }
    // The data-to-image source is the data file of the same 3 x 2 pattern used for the PNG.
    writeBytes(folder.path("source.dat"), dataFileOf(patternImage(3, 2)));
    return folder.path("source.dat");
}

ImageOutcome targetRefused(Direction direction)
{
    return direction == Direction::ImageToData ? ImageOutcome::TargetNotWritable : ImageOutcome::ImageNotSaved;
}
