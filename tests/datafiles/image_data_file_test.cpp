#include "image_samples.hpp"
#include "scratch_folder.hpp"

#include "datafiles/image_data.hpp"

#include <gtest/gtest.h>

#include <cstdlib>


namespace {

class ImageDataFile : public ::testing::Test {
protected:
    // Image to Data on `image` saved as `sourceName`; the data file's bytes.
    Bytes encrypt(const sf::Image& image, const std::string& sourceName)
    {
        saveImage(image, folder.path(sourceName));
        EXPECT_EQ(imageFileToData(folder.path(sourceName), folder.path("image.dat")), ImageOutcome::DataWritten);
        return readBytes(folder.path("image.dat"));
    }

    // Data to Image on the given data file bytes; the image SFML reads back from the target.
    sf::Image decrypt(const Bytes& data, const std::string& targetName)
    {
        writeBytes(folder.path("image.dat"), data);
        EXPECT_EQ(dataToImageFile(folder.path("image.dat"), folder.path(targetName)), ImageOutcome::ImageWritten);
        return loadImage(folder.path(targetName));
    }

    ScratchFolder folder;
};

TEST_F(ImageDataFile, HoldsHeaderThenPixelsRowByRow)
{
    const sf::Image image = patternImage(5, 3);
    const Bytes data = encrypt(image, "source.png");

    ASSERT_EQ(data.size(), 8u + 5 * 3 * 4);
    const Bytes header(data.begin(), data.begin() + 8);
    EXPECT_EQ(header, (Bytes{5, 0, 0, 0, 3, 0, 0, 0}));
    // Pixel (4, 1) is the tenth: row 1 follows all five pixels of row 0.
    const sf::Color pixel = image.getPixel(4, 1);
    EXPECT_EQ(Bytes(data.begin() + 8 + 9 * 4, data.begin() + 8 + 10 * 4), (Bytes{pixel.r, pixel.g, pixel.b, pixel.a}));
    EXPECT_EQ(data, dataFileOf(image));
}

TEST_F(ImageDataFile, WritesHeaderFieldsLittleEndian)
{
    const Bytes data = encrypt(patternImage(259, 2), "source.png");

    ASSERT_GE(data.size(), 8u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), (Bytes{0x03, 0x01, 0, 0, 0x02, 0, 0, 0}));
    EXPECT_EQ(data.size(), 8u + 259 * 2 * 4);
}


TEST_F(ImageDataFile, ReadsHandMadeDataFile)
{
    const Bytes pixels = {
        255, 0, 0, 255,    0, 255, 0, 128,
        0, 0, 255, 0,      10, 20, 30, 40,
    };
    const sf::Image image = decrypt(imageDataFile(2, 2, pixels), "image.png");

    ASSERT_EQ(image.getSize(), sf::Vector2u(2, 2));
    EXPECT_EQ(pixelBytes(image), pixels);
}

TEST_F(ImageDataFile, PixelsMissingFromTheFileAreTransparentBlack)
{
    // Two whole pixels and half of the third of 3 x 2.
    const Bytes present = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const sf::Image image = decrypt(imageDataFile(3, 2, present), "image.png");

    ASSERT_EQ(image.getSize(), sf::Vector2u(3, 2));
    Bytes expected = present;
    expected.resize(3 * 2 * 4, 0);
    EXPECT_EQ(pixelBytes(image), expected);
}

TEST_F(ImageDataFile, HeaderAloneGivesFullSizeTransparentImage)
{
    const sf::Image image = decrypt(imageDataFile(4, 3, {}), "image.png");

    ASSERT_EQ(image.getSize(), sf::Vector2u(4, 3));
    EXPECT_EQ(pixelBytes(image), Bytes(4 * 3 * 4, 0));
}

TEST_F(ImageDataFile, BytesPastThePixelsAreIgnored)
{
    const Bytes pixels = {9, 8, 7, 6, 5, 4, 3, 2};
    Bytes data = imageDataFile(2, 1, pixels);
    data.insert(data.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x01});
    const sf::Image image = decrypt(data, "image.png");

    ASSERT_EQ(image.getSize(), sf::Vector2u(2, 1));
    EXPECT_EQ(pixelBytes(image), pixels);
}

struct LosslessTarget {
    const char* name;
    bool keepsAlpha;
};

void PrintTo(const LosslessTarget& target, std::ostream* out)
{
    *out << target.name;
}

class ImageRoundTrip : public ImageDataFile, public ::testing::WithParamInterface<LosslessTarget> {};

TEST_P(ImageRoundTrip, ReproducesEveryPixel)
{
    // The BMP writer keeps no alpha, as SFML's did: it blends translucent pixels onto magenta.
    const sf::Image image = GetParam().keepsAlpha ? patternImage(7, 5) : opaquePatternImage(7, 5);
    const sf::Image back = decrypt(encrypt(image, "source.png"), GetParam().name);

    ASSERT_EQ(back.getSize(), image.getSize());
    EXPECT_EQ(pixelBytes(back), pixelBytes(image));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageRoundTrip,
                         ::testing::Values(LosslessTarget{"back.png", true}, LosslessTarget{"back.tga", true},
                                           LosslessTarget{"back.bmp", false}, LosslessTarget{"back.PNG", true},
                                           LosslessTarget{"back.Tga", true}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(name.find('.') + 1);
                         });

class ImageAcrossBlocks : public ImageDataFile, public ::testing::WithParamInterface<LosslessTarget> {};

TEST_P(ImageAcrossBlocks, WritesEveryRowOnce)
{
    // 4,400,000 bytes of pixels: two full blocks of 2 MiB and a part of a third, each written while
    // the next one fills. A TGA's rows come from the top, a BMP's from its last row up.
    const sf::Image image = GetParam().keepsAlpha ? patternImage(1100, 1000) : opaquePatternImage(1100, 1000);
    EXPECT_EQ(encrypt(image, GetParam().name), dataFileOf(image));
}

INSTANTIATE_TEST_SUITE_P(Sources, ImageAcrossBlocks,
                         ::testing::Values(LosslessTarget{"source.tga", true}, LosslessTarget{"source.bmp", false}),
                         [](const auto& info) { return std::string(info.param.name).substr(7); });

class ImageJpegTarget : public ImageDataFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImageJpegTarget, DecodesToTheRightSizeAndColours)
{
    // Left half red, right half blue: a swap of channels or halves shows through the loss.
    sf::Image image;
    image.create(32, 16, sf::Color::Red);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 16; x < 32; ++x)
            image.setPixel(x, y, sf::Color::Blue);
    const sf::Image back = decrypt(dataFileOf(image), GetParam());

    ASSERT_EQ(back.getSize(), sf::Vector2u(32, 16));
    const sf::Color left = back.getPixel(4, 8);
    const sf::Color right = back.getPixel(27, 8);
    EXPECT_GT(left.r, 220);
    EXPECT_LT(left.b, 35);
    EXPECT_GT(right.b, 220);
    EXPECT_LT(right.r, 35);
    EXPECT_EQ(left.a, 255);
}

INSTANTIATE_TEST_SUITE_P(Names, ImageJpegTarget, ::testing::Values("back.jpg", "back.jpeg", "back.JPG"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(name.find('.') + 1);
                         });

TEST_F(ImageDataFile, ReadsTgaSourcesWithAlpha)
{
    const sf::Image image = patternImage(6, 4);
    EXPECT_EQ(encrypt(image, "source.tga"), dataFileOf(image));
}

TEST_F(ImageDataFile, ReadsBmpSources)
{
    const sf::Image image = opaquePatternImage(6, 4);
    EXPECT_EQ(encrypt(image, "source.bmp"), dataFileOf(image));
}

// The pixels are libjpeg-turbo's (checked bit for bit against Pillow in the decoder tests), so
// they differ slightly from stb_image's: here only that SFML's JPEG comes back close to its source.
TEST_F(ImageDataFile, ReadsJpegSourcesWrittenBySfml)
{
    const sf::Image image = opaquePatternImage(9, 7);
    const Bytes data = encrypt(image, "source.jpg");

    ASSERT_EQ(data.size(), 8u + 9 * 7 * 4);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), (Bytes{9, 0, 0, 0, 7, 0, 0, 0}));
    const Bytes original = dataFileOf(image);
    long error = 0;
    for (std::size_t i = 8; i < data.size(); ++i) {
        if ((i - 8) % 4 == 3) {
            EXPECT_EQ(data[i], 255);
        }
        error += std::abs(int(data[i]) - int(original[i]));
    }
    EXPECT_LT(error / long(9 * 7 * 3), 24) << "mean difference per channel";
}

TEST_F(ImageDataFile, ReadsGifSourcesWithTransparency)
{
    writeBytes(folder.path("source.gif"), tinyGif());
    ASSERT_EQ(imageFileToData(folder.path("source.gif"), folder.path("image.dat")), ImageOutcome::DataWritten);
    const Bytes data = readBytes(folder.path("image.dat"));

    ASSERT_EQ(data.size(), 8u + 3 * 2 * 4);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), (Bytes{3, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(Bytes(data.begin() + 8, data.begin() + 20), (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
    EXPECT_EQ(data[20 + 3], 0) << "the transparent pixel's alpha";
    EXPECT_EQ(Bytes(data.begin() + 24, data.end()), (Bytes{255, 0, 0, 255, 0, 255, 0, 255}));
}

}  // namespace
