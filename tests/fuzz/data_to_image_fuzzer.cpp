// Data to Image on any bytes: the outcome is the one the header calls for, a failure leaves the
// target as it was, and no temporary file stays behind.

#include "data_file_oracle.hpp"
#include "fuzz_check.hpp"

#include <SFML/Graphics/Image.hpp>

#include <cstdint>
#include <string>

namespace {

// Headers within the 32-bit rule may declare a thousand million pixels: a 4 GiB image that is
// legitimate, slow to encode and beyond libFuzzer's memory limit. Such inputs are rejected
// before the conversion, so each run stays in milliseconds; those beyond the rule still run,
// since the conversion refuses them before allocating.
constexpr std::uint64_t kPixelBudget = std::uint64_t{1} << 18;

// TGA stores each side in 16 bits; libjpeg takes sides up to 65500. Within the pixel budget no
// image comes near the limits of PNG and BMP.
std::uint32_t largestSide(const std::string& extension)
{
    if (extension == "tga")
        return 0xFFFF;
    if (extension == "jpg")
        return 65500;
    return 0xFFFFFFFF;
}

ImageOutcome expectedFor(const Bytes& input, const std::string& extension)
{
    const ImageOutcome outcome = expectedImageOutcome(input);
    const std::uint32_t largest = largestSide(extension);
    if (outcome == ImageOutcome::ImageWritten && (headerField(input, 0) > largest || headerField(input, 4) > largest))
        return ImageOutcome::ImageNotSaved;
    return outcome;
}

void checkImage(const std::string& path, const std::string& extension, const Bytes& input)
{
    sf::Image image;
    if (!image.loadFromFile(path))
        fuzzFailure("the written ." + extension + " does not load");
    if (image.getSize() != sf::Vector2u(headerField(input, 0), headerField(input, 4)))
        fuzzFailure("the written ." + extension + " has another size");
    if (extension != "png")
        return;
    const Bytes expected = declaredPixels(input);
    if (!std::equal(expected.begin(), expected.end(), image.getPixelsPtr()))
        fuzzFailure("the written .png holds other pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(data, data + size);
    if (expectedImageOutcome(input) == ImageOutcome::ImageWritten && declaredPixelCount(input) > kPixelBudget)
        return -1;

    convertToEach(
        input, {"png", "bmp", "tga", "jpg"}, ImageOutcome::ImageWritten, dataToImageFile,
        [&](ImageOutcome outcome, const std::string& extension) { return outcome == expectedFor(input, extension); },
        [&](const std::string& target, const std::string& extension) { checkImage(target, extension, input); });
    return 0;
}
