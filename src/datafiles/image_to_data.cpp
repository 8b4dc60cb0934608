#include "image_data.hpp"

#include "image_data_layout.hpp"
#include "little_endian.hpp"
#include "target_file.hpp"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

// One write of a whole 8192 x 8192 image took anywhere from 70 to 850 ms; 4 MiB blocks keep it
// steady.
constexpr std::uint64_t kWriteBlockBytes = std::uint64_t{4} << 20;

ImageOutcome writeDataFile(const std::string& path, const sf::Image& image, ConversionProgress* progress)
{
    const sf::Vector2u size = image.getSize();
    unsigned char header[kImageHeaderBytes];
    putU32le(header, size.x);
    putU32le(header + 4, size.y);

    std::ofstream out(fileSystemPath(path), std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return ImageOutcome::TargetNotWritable;
    out.write(reinterpret_cast<const char*>(header), kImageHeaderBytes);
    const char* const pixels = reinterpret_cast<const char*>(image.getPixelsPtr());
    const std::uint64_t rowBytes = std::uint64_t{size.x} * 4;
    const std::uint64_t pixelBytes = rowBytes * size.y;
    reportTotal(progress, size.y);
    for (std::uint64_t written = 0; written < pixelBytes && out; written += kWriteBlockBytes) {
        if (cancelRequested(progress))
            return ImageOutcome::Cancelled;
        const std::uint64_t block = std::min(kWriteBlockBytes, pixelBytes - written);
        out.write(pixels + written, static_cast<std::streamsize>(block));
        reportDone(progress, (written + block) / rowBytes);
    }
    out.close();
    return out.fail() ? ImageOutcome::TargetNotWritable : ImageOutcome::Encrypted;
}

}  // namespace

ImageOutcome imageFileToData(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    sf::Image image;
    if (!image.loadFromFile(source))
        return ImageOutcome::SourceNotImage;
    if (!targetIsWritable(target))
        return ImageOutcome::TargetNotWritable;

    const std::string temporary = temporaryPathBeside(target);
    const ImageOutcome written = writeDataFile(temporary, image, progress);
    if (written != ImageOutcome::Encrypted) {
        removeTemporary(temporary);
        return written;
    }
    return replaceTarget(temporary, target) ? ImageOutcome::Encrypted : ImageOutcome::TargetNotWritable;
}
