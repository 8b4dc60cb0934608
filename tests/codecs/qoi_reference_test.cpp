// QOI against the format's reference code (Debian's qoi.h): our reader gives the pixels the
// reference decoder gives for what the reference encoder wrote, with 3 and with 4 channels, and
// our writer writes the very bytes the reference encoder writes, across blocks of rows too.

#include "data_files.hpp"
#include "scratch_folder.hpp"

#include "datafiles/image_data.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#define QOI_IMPLEMENTATION
#include <qoi.h>

namespace {

// One generated test picture: its size and the function that makes its RGBA bytes, four per pixel,
// row by row; the name becomes the test's name.
struct Picture {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::function<Bytes(std::uint32_t, std::uint32_t)> rgba;
};

// Lets gtest print a parameter by its name when a test fails, instead of dumping the struct's
// bytes.
void PrintTo(const Picture& picture, std::ostream* out)
{
    *out << picture.name;
}

Bytes noise(std::uint32_t width, std::uint32_t height)
{
    // Seeded from the size, so each picture's noise is the same on every run; 333 x 211 seeds 333
    // * 31 + 211 = 10534.
    std::mt19937 random(width * 31 + height);
    // Widened to size_t before multiplying, so width * height * 4 is not computed in 32 bits.
    Bytes rgba(std::size_t{width} * height * 4);
    for (unsigned char& byte : rgba)
        byte = static_cast<unsigned char>(random());
    return rgba;
}

// Small steps between neighbours, so the difference chunks (both sizes) carry most pixels, and
// now and then a step of alpha.
Bytes gradient(std::uint32_t width, std::uint32_t height)
{
    Bytes rgba;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            rgba.push_back(static_cast<unsigned char>(x + y));
            rgba.push_back(static_cast<unsigned char>(x * 3 + (y % 5) * 40));
            // Unsigned arithmetic wraps and the cast keeps the low byte: at x = 0, y = 1 this is 0
            // - 9, whose low byte is 247.
            rgba.push_back(static_cast<unsigned char>(x * 2 - y * 9));
            rgba.push_back(static_cast<unsigned char>(x % 17 == 0 ? 128 : 255));
        }
    return rgba;
}

// Runs of every length, runs across rows, colours coming back (the index chunk) and the
// starting pixel, opaque black, repeated from the first pixel on.
Bytes runs(std::uint32_t width, std::uint32_t height)
{
    // Opaque black is the first colour, so the first run repeats the starting pixel; the last two
    // are transparent.
    static const unsigned char kColours[][4] = {{0, 0, 0, 255}, {250, 10, 10, 255}, {10, 10, 250, 0}, {0, 0, 0, 0}};
    std::mt19937 random(7);
    Bytes rgba;
    std::size_t colour = 0;
    // Counts pixels still to make, in 64 bits so width * height cannot overflow.
    for (std::uint64_t left = std::uint64_t{width} * height; left > 0;) {
        // One run in three is 1 to 300 pixels long, the rest 1 to 5; capped at what is left, so
        // the buffer ends at exactly width * height pixels.
        const std::uint64_t run = std::min<std::uint64_t>(left, random() % 3 == 0 ? random() % 300 + 1 : random() % 5 + 1);
        for (std::uint64_t i = 0; i < run; ++i)
            rgba.insert(rgba.end(), kColours[colour], kColours[colour] + 4);
        left -= run;
        // The next colour can equal this one, so two runs join into a longer one; the first run is
        // always colour 0.
        colour = random() % 4;
    }
    return rgba;
}

Bytes flat(std::uint32_t width, std::uint32_t height)
{
    Bytes rgba;
    for (std::uint64_t i = 0; i < std::uint64_t{width} * height; ++i)
        rgba.insert(rgba.end(), {40, 90, 160, 255});
    return rgba;
}

const Picture kPictures[] = {
    {"OnePixel", 1, 1, noise},
    {"Noise", 333, 211, noise},
    {"Gradient", 300, 40, gradient},
    {"Runs", 701, 90, runs},
    // 4000-byte rows: three blocks of rows, with runs across their edges.
    {"RunsOverBlocks", 1000, 700, runs},
    {"FlatOverBlocks", 1000, 700, flat},
};

// The reference functions return memory meant for free, so unique_ptr releases it through this
// deleter.
struct FreeMemory {
    void operator()(void* bytes) const { std::free(bytes); }
};

// Encodes with the reference encoder after keeping only the first channels bytes of each 4-byte
// pixel, so 3 drops alpha.
Bytes referenceEncode(const Bytes& rgba, std::uint32_t width, std::uint32_t height, unsigned channels)
{
    Bytes pixels;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        pixels.insert(pixels.end(), rgba.begin() + i, rgba.begin() + i + channels);
    const qoi_desc description{width, height, static_cast<unsigned char>(channels), QOI_SRGB};
    int size = 0;
    // qoi_encode reports the encoded length through size.
    const std::unique_ptr<void, FreeMemory> encoded(qoi_encode(pixels.data(), &description, &size));
    EXPECT_NE(encoded, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(encoded.get());
    return Bytes(bytes, bytes + size);
}

// The data file the reference decoder's RGBA makes of a QOI file.
Bytes referenceDataFile(const Bytes& qoi)
{
    qoi_desc description{};
    // Asks for 4 channels whatever the file holds, so a 3-channel file comes back with its alpha
    // filled in by the reference decoder.
    const std::unique_ptr<void, FreeMemory> decoded(qoi_decode(qoi.data(), static_cast<int>(qoi.size()), &description, 4));
    EXPECT_NE(decoded, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(decoded.get());
    return imageDataFile(description.width, description.height,
                         Bytes(bytes, bytes + std::size_t{description.width} * description.height * 4));
}

class QoiReference : public ::testing::TestWithParam<Picture> {};

// For each channel count the reference encoder's file goes through Image to Data, and the data
// file must equal the one built from the reference decoder's pixels.
TEST_P(QoiReference, OurReaderGivesTheReferenceDecodersPixels)
{
    const Picture& picture = GetParam();
    const Bytes rgba = picture.rgba(picture.width, picture.height);
    ScratchFolder folder;
    for (unsigned channels : {3u, 4u}) {
        SCOPED_TRACE(channels);
        const Bytes qoi = referenceEncode(rgba, picture.width, picture.height, channels);
        // Named .image, so the reader is chosen by content, not by extension.
        writeBytes(folder.path("source.image"), qoi);

        ASSERT_EQ(imageFileToData(folder.path("source.image"), folder.path("image.dat")), ImageOutcome::DataWritten);

        EXPECT_TRUE(readBytes(folder.path("image.dat")) == referenceDataFile(qoi)) << "the pixels differ";
    }
}

TEST_P(QoiReference, OurWriterWritesTheReferenceEncodersBytes)
{
    const Picture& picture = GetParam();
    const Bytes rgba = picture.rgba(picture.width, picture.height);
    ScratchFolder folder;
    // The data file is built from the picture's RGBA; the writer's QOI output must match the
    // reference encoder's 4-channel bytes exactly.
    writeBytes(folder.path("image.dat"), imageDataFile(picture.width, picture.height, rgba));

    ASSERT_EQ(dataToImageFile(folder.path("image.dat"), folder.path("image.qoi")), ImageOutcome::ImageWritten);

    const Bytes written = readBytes(folder.path("image.qoi"));
    // Sizes first, so a mismatch reports two numbers before the whole comparison.
    EXPECT_EQ(written.size(), referenceEncode(rgba, picture.width, picture.height, 4).size());
    // EXPECT_TRUE on == keeps a failure from printing both buffers.
    EXPECT_TRUE(written == referenceEncode(rgba, picture.width, picture.height, 4)) << "the files differ";
}

TEST_P(QoiReference, RoundTripsExactly)
{
    const Picture& picture = GetParam();
    const Bytes data = imageDataFile(picture.width, picture.height, picture.rgba(picture.width, picture.height));
    ScratchFolder folder;
    writeBytes(folder.path("image.dat"), data);

    // The mixed-case extension IMAGE.Qoi must still be taken as QOI.
    ASSERT_EQ(dataToImageFile(folder.path("image.dat"), folder.path("IMAGE.Qoi")), ImageOutcome::ImageWritten);
    ASSERT_EQ(imageFileToData(folder.path("IMAGE.Qoi"), folder.path("back.dat")), ImageOutcome::DataWritten);

    EXPECT_TRUE(readBytes(folder.path("back.dat")) == data) << "the pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Pictures, QoiReference, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
