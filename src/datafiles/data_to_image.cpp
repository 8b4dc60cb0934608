#include "image_data.hpp"

#include "image_data_layout.hpp"
#include "little_endian.hpp"
#include "target_file.hpp"

#include <SFML/Graphics/Image.hpp>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <limits>

namespace {

// What SFML's writers can hold, checked before anything is allocated. Its PNG writer sizes the
// filtered rows, (width x 4 + 1) x height bytes, in a signed int and overruns a short buffer when
// that wraps; its BMP writer computes the file size in a signed int; its TGA and JPEG writers keep
// only the low 16 bits of each side.
bool encoderTakes(const std::string& target, std::uint32_t width, std::uint32_t height)
{
    std::string extension = extensionAsSfmlSeesIt(target);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::uint64_t kLargestInt = std::numeric_limits<std::int32_t>::max();
    if (extension == ".png")
        return (std::uint64_t{width} * 4 + 1) * height <= kLargestInt;
    if (extension == ".bmp")
        return 54 + (std::uint64_t{width} * 3 + 3) * height <= kLargestInt;
    if (extension == ".tga" || extension == ".jpg" || extension == ".jpeg")
        return width <= 0xFFFF && height <= 0xFFFF;
    return true;
}

}  // namespace

// SFML's encoders run in one call, so a cancel request is honoured only before it starts.
ImageOutcome dataToImageFile(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    sf::Image image;
    {
        std::ifstream in(fileSystemPath(source), std::ios::binary);
        if (!in.is_open())
            return ImageOutcome::DataNotReadable;

        unsigned char header[kImageHeaderBytes] = {};
        in.read(reinterpret_cast<char*>(header), kImageHeaderBytes);
        const std::streamsize headerRead = in.gcount();
        // A field the file is too short for stays 0, which no encoder accepts.
        const std::uint32_t width = headerRead >= 4 ? getU32le(header) : 0;
        const std::uint32_t height = headerRead >= 8 ? getU32le(header + 4) : 0;
        if (std::uint64_t{width} * height > kMaxImagePixelCount)
            return ImageOutcome::HeaderTooLarge;
        if (!encoderTakes(target, width, height))
            return ImageOutcome::ImageNotSaved;

        // Read straight into the image's own pixels, which start transparent black where the
        // file is too short: a buffer of ours and SFML's copy of it would touch twice the memory
        // of a whole image first. The pixels live in the image's non-const storage.
        image.create(width, height, sf::Color::Transparent);
        const std::uint64_t pixelBytes = std::uint64_t{width} * height * 4;
        if (pixelBytes > 0)
            in.read(reinterpret_cast<char*>(const_cast<sf::Uint8*>(image.getPixelsPtr())),
                    static_cast<std::streamsize>(pixelBytes));
    }  // the source is closed before encoding

    if (!targetIsWritable(target))
        return ImageOutcome::ImageNotSaved;
    reportTotal(progress, image.getSize().y);
    if (cancelRequested(progress))
        return ImageOutcome::Cancelled;
    const std::string temporary = temporaryPathBeside(target);
    if (!image.saveToFile(temporary)) {
        removeTemporary(temporary);
        return ImageOutcome::ImageNotSaved;
    }
    reportDone(progress, image.getSize().y);
    return replaceTarget(temporary, target) ? ImageOutcome::Decrypted : ImageOutcome::ImageNotSaved;
}
