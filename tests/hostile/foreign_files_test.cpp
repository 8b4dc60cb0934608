#include "hostile_files.hpp"

#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Files of other kinds handed to the Decrypt panel: what their first eight bytes declare decides.
struct ForeignFile {
    const char* name;
    ImageOutcome asImageData;
    AudioOutcome asAudioData;
};

void PrintTo(const ForeignFile& file, std::ostream* out)
{
    *out << file.name;
}

Bytes foreignFile(const ScratchFolder& folder, const std::string& name)
{
    const std::string path = folder.path("made." + name);
    if (name == "png" || name == "bmp") {
        sf::Image image;
        image.create(5, 3, sf::Color(10, 20, 30));
        EXPECT_TRUE(image.saveToFile(path));
    } else if (name == "wav" || name == "flac" || name == "ogg") {
        sf::OutputSoundFile sound;
        EXPECT_TRUE(sound.openFromFile(path, 44100, 2));
        const Samples samples = knownSamples(400);
        sound.write(samples.data(), samples.size());
    } else if (name == "text") {
        writeBytes(path, Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    } else {
        writeBytes(path, Bytes{});
    }
    return readBytes(path);
}

class ForeignFileAsData : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(ForeignFileAsData, endsInItsOutcomeAndLeavesTheTarget)
{
    ScratchFolder folder;
    const Bytes bytes = foreignFile(folder, GetParam().name);
    const std::string source = folder.path("renamed.dat");
    writeBytes(source, bytes);

    writeBytes(folder.path("out.png"), kPreviousTarget);
    EXPECT_EQ(dataToImageFile(source, folder.path("out.png")), GetParam().asImageData);
    writeBytes(folder.path("out.wav"), kPreviousTarget);
    EXPECT_EQ(dataToAudioFile(source, folder.path("out.wav")), GetParam().asAudioData);

    EXPECT_EQ(readBytes(folder.path("out.png")), kPreviousTarget);
    EXPECT_EQ(readBytes(folder.path("out.wav")), kPreviousTarget);
    EXPECT_EQ(readBytes(source), bytes);
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"made." + std::string(GetParam().name), "out.png", "out.wav",
                                                        "renamed.dat"}));
}

// PNG and the sound formats start with a magic number that, read as a width or a sample rate,
// is far too large; a small BMP reads as 6704450 x 0 (the high half of its file size and a
// reserved word); an empty file has no header; text reads as 'hell' x 'o, w'.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ForeignFileAsData,
    ::testing::Values(ForeignFile{"png", ImageOutcome::HeaderTooLarge, AudioOutcome::FormatRefused},
                      ForeignFile{"bmp", ImageOutcome::ImageNotSaved, AudioOutcome::FormatRefused},
                      ForeignFile{"wav", ImageOutcome::HeaderTooLarge, AudioOutcome::FormatRefused},
                      ForeignFile{"flac", ImageOutcome::HeaderTooLarge, AudioOutcome::FormatRefused},
                      ForeignFile{"ogg", ImageOutcome::HeaderTooLarge, AudioOutcome::FormatRefused},
                      ForeignFile{"text", ImageOutcome::HeaderTooLarge, AudioOutcome::FormatRefused},
                      ForeignFile{"empty", ImageOutcome::ImageNotSaved, AudioOutcome::HeaderTooShort}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeclaredImage {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    ImageOutcome outcome;
};

void PrintTo(const DeclaredImage& image, std::ostream* out)
{
    *out << image.name;
}

class ImageHeaderOnly : public ::testing::TestWithParam<DeclaredImage> {};

// An eight-byte file declaring a size: refused at once when it breaks the 32-bit rule, and
// never worth gigabytes of memory when one dimension is 0.
TEST_P(ImageHeaderOnly, endsInItsOutcomeAndLeavesTheTarget)
{
    ScratchFolder folder;
    const std::string source = folder.path("header.dat");
    writeBytes(source, imageDataFile(GetParam().width, GetParam().height, {}));
    for (const std::string extension : {"png", "bmp", "tga", "jpg"}) {
        SCOPED_TRACE(extension);
        const std::string target = folder.path("out." + extension);
        writeBytes(target, kPreviousTarget);
        EXPECT_EQ(dataToImageFile(source, target), GetParam().outcome);
        EXPECT_EQ(readBytes(target), kPreviousTarget);
    }
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"header.dat", "out.bmp", "out.jpg", "out.png", "out.tga"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageHeaderOnly,
    ::testing::Values(DeclaredImage{"one_past_the_limit", 0x40000000, 1, ImageOutcome::HeaderTooLarge},
                      DeclaredImage{"square_past_the_limit", 0x8000, 0x8000, ImageOutcome::HeaderTooLarge},
                      DeclaredImage{"product_wraps_32_bits", 0x10000, 0x10001, ImageOutcome::HeaderTooLarge},
                      DeclaredImage{"largest_fields", 0xFFFFFFFF, 0xFFFFFFFF, ImageOutcome::HeaderTooLarge},
                      DeclaredImage{"zero_width_largest_height", 0, 0xFFFFFFFF, ImageOutcome::ImageNotSaved},
                      DeclaredImage{"largest_width_zero_height", 0xFFFFFFFF, 0, ImageOutcome::ImageNotSaved}),
    [](const auto& info) { return std::string(info.param.name); });

// Within the 32-bit rule, and beyond what SFML's PNG writer could size: (width x 4 + 1) x height
// wraps to 4 bytes in a signed int. Our encoder takes it, so eight bytes of header start minutes of
// work; it must run, report the full height and stop cleanly when asked to.
TEST(ImageHeaderNearTheLimit, startsEncodingAndStopsOnRequest)
{
    ScratchFolder folder;
    const std::string source = folder.path("header.dat");
    writeBytes(source, imageDataFile(1, 858993460, {}));
    const std::string target = folder.path("out.png");
    writeBytes(target, kPreviousTarget);

    ConversionProgress progress;
    std::thread canceller([&] {
        while (progress.done.load() == 0)
            std::this_thread::yield();
        progress.cancelRequested = true;
    });
    const ImageOutcome outcome = dataToImageFile(source, target, &progress);
    canceller.join();

    EXPECT_EQ(outcome, ImageOutcome::Cancelled);
    EXPECT_EQ(progress.total.load(), 858993460u);
    EXPECT_EQ(readBytes(target), kPreviousTarget);
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"header.dat", "out.png"}));
}

struct WideImage {
    const char* extension;
    std::uint32_t width;
    std::uint32_t height;
    ImageOutcome outcome;
};

void PrintTo(const WideImage& image, std::ostream* out)
{
    *out << image.width << " x " << image.height << " to ." << image.extension;
}

class ImageSideBeyond16Bits : public ::testing::TestWithParam<WideImage> {};

// TGA stores each side in 16 bits and libjpeg takes at most 65500 (SFML's writers kept the low 16
// bits of a larger side and reported success): such an image is refused, never cut. PNG and BMP
// store 32 bits and write it whole.
TEST_P(ImageSideBeyond16Bits, isWrittenWholeOrNotAtAll)
{
    ScratchFolder folder;
    const std::string source = folder.path("wide.dat");
    writeBytes(source, imageDataFile(GetParam().width, GetParam().height, knownPixels(64)));
    const std::string target = folder.path(std::string("out.") + GetParam().extension);
    writeBytes(target, kPreviousTarget);

    EXPECT_EQ(dataToImageFile(source, target), GetParam().outcome);

    sf::Image written;
    if (GetParam().outcome == ImageOutcome::ImageWritten) {
        ASSERT_TRUE(written.loadFromFile(target));
        EXPECT_EQ(written.getSize(), sf::Vector2u(GetParam().width, GetParam().height));
    } else {
        EXPECT_EQ(readBytes(target), kPreviousTarget);
    }
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"out." + std::string(GetParam().extension), "wide.dat"}));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImageSideBeyond16Bits,
    ::testing::Values(WideImage{"tga", 70000, 1, ImageOutcome::ImageNotSaved},
                      WideImage{"tga", 1, 70000, ImageOutcome::ImageNotSaved},
                      WideImage{"jpg", 70000, 1, ImageOutcome::ImageNotSaved},
                      WideImage{"jpeg", 1, 70000, ImageOutcome::ImageNotSaved},
                      WideImage{"tga", 65535, 1, ImageOutcome::ImageWritten},
                      WideImage{"png", 70000, 1, ImageOutcome::ImageWritten},
                      WideImage{"bmp", 1, 70000, ImageOutcome::ImageWritten}),
    [](const auto& info) {
        return std::string(info.param.extension) + "_" + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height);
    });

}  // namespace
