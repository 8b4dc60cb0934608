// Data to Image through our encoders: BMP and TGA files identical to what SFML's writer makes of
// the same pixels, PNG no larger than SFML's and exact, each format's size limits, and rows asked
// for block by block in the order each format stores them.

#include "image_samples.hpp"
#include "scratch_folder.hpp"

#include "codecs/image/image_encoder.hpp"
#include "codecs/image/image_encoders.hpp"
#include "io/open_file.hpp"
#include "datafiles/image_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Pixels come as a width, a height and row-major RGBA bytes. rgba may be shorter than width x
// height x 4, as in CutShort and HeaderOnly; each consumer pads it with zeros itself.
struct Pixels {
    std::uint32_t width;
    std::uint32_t height;
    Bytes rgba;
};

// Each pixel from `colour(x, y)`, as RGBA.
Pixels drawn(std::uint32_t width, std::uint32_t height,
             const std::function<std::array<unsigned char, 4>(std::uint32_t, std::uint32_t)>& colour)
{
    // Rows run top to bottom and x left to right within a row, so colour is called exactly once
    // per pixel in that order. noise and runs depend on this, since they draw from a generator
    // that the calls share.
    Pixels pixels{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (unsigned char channel : colour(x, y))
                pixels.rgba.push_back(channel);
    return pixels;
}

// The same seed always gives the same bytes. Each byte is the low 8 bits of one mt19937 output, so
// a pixel uses four outputs.
Pixels noise(std::uint32_t width, std::uint32_t height, unsigned seed)
{
    std::mt19937 random(seed);
    return drawn(width, height, [&](std::uint32_t, std::uint32_t) {
        // The four value() calls sit in a braced list, which C++ evaluates left to right, so R, G,
        // B and A take successive outputs.
        const auto value = [&] { return static_cast<unsigned char>(random()); };
        return std::array<unsigned char, 4>{value(), value(), value(), value()};
    });
}

// Few colours in short and long runs, with the repeats two pixels apart that end raw packets.
Pixels runs(std::uint32_t width, std::uint32_t height, unsigned seed)
{
    // The four colours are opaque red, half-clear blue, fully clear dark grey and opaque light
    // grey.
    static const std::array<unsigned char, 4> kColours[] = {
        {255, 0, 0, 255}, {0, 0, 255, 128}, {10, 20, 30, 0}, {200, 200, 200, 255}};
    std::mt19937 random(seed);
    // row is rebuilt when x is 0. This relies on drawn asking for x = 0 first in each row, and
    // every other pixel of the row reads back from it.
    std::vector<std::array<unsigned char, 4>> row(width);
    return drawn(width, height, [&](std::uint32_t x, std::uint32_t y) {
        if (x == 0) {
            // Row by row: a long run, alternating pixels, runs of random length, lone pixels.
            for (std::uint32_t i = 0; i < width; ++i) {
                // The pattern changes every 150 pixels and shifts by one each row. For example, y
                // = 1 and i = 310 gives (1 + 2) % 4 = 3, which is a random colour per pixel.
                switch ((y + i / 150) % 4) {
                case 0: row[i] = kColours[0]; break;
                // Even i takes kColours[1] and odd i takes kColours[2], so every pixel equals the
                // one two before it.
                case 1: row[i] = kColours[i % 2 + 1]; break;
                // On average one pixel in eight gets a random colour, drawn with a second random()
                // call. The others take kColours[3], except i = 0, which takes kColours[0].
                case 2: row[i] = kColours[(random() % 8 == 0) ? random() % 4 : (i ? 3 : 0)]; break;
                default: row[i] = kColours[random() % 4]; break;
                }
            }
        }
        return row[x];
    });
}

// Every alpha over a spread of colours, to check the blend onto magenta in every case.
Pixels alphaSweep()
{
    // Alpha equals y, so row y holds alpha y and all 256 values appear. Blue is x * 7 + y
    // truncated to 8 bits, which spreads the colours within each row.
    return drawn(256, 256, [](std::uint32_t x, std::uint32_t y) {
        return std::array<unsigned char, 4>{static_cast<unsigned char>(x), static_cast<unsigned char>(255 - x),
                                            static_cast<unsigned char>(x * 7 + y), static_cast<unsigned char>(y)};
    });
}

// Copies the sides and the pixel bytes of an sf::Image, so the pattern images can feed the same
// paths as drawn pictures.
Pixels fromImage(const sf::Image& image)
{
    return {image.getSize().x, image.getSize().y, pixelBytes(image)};
}

// What SFML's writer makes of the pixels, the bytes the file lacks being zeros.
Bytes sfmlWrites(const Pixels& pixels, const std::string& path)
{
    // The pixels are padded with zeros to the full width x height x 4 that sf::Image::create
    // reads. For example, CutShort is 9 x 7 = 252 bytes with 101 given, so 151 zeros are added;
    // HeaderOnly (13 x 5) becomes 260 zeros.
    Bytes rgba = pixels.rgba;
    rgba.resize(std::size_t{pixels.width} * pixels.height * 4, 0);
    sf::Image image;
    image.create(pixels.width, pixels.height, rgba.data());
    // saveToFile picks the format from the path's extension, so the caller's file name chooses
    // BMP, TGA or PNG.
    EXPECT_TRUE(image.saveToFile(path));
    return readBytes(path);
}

// What Data to Image writes for a data file of the pixels.
Bytes oursWrites(const Pixels& pixels, const ScratchFolder& folder, const std::string& name)
{
    // This is an EXPECT, not an ASSERT, so the function still returns whatever the target holds
    // and the caller's comparison reports the difference.
    writeBytes(folder.path("image.dat"), imageDataFile(pixels.width, pixels.height, pixels.rgba));
    EXPECT_EQ(dataToImageFile(folder.path("image.dat"), folder.path(name)), ImageOutcome::ImageWritten);
    return readBytes(folder.path(name));
}

// pixels is a factory that each test calls afresh, so random pictures are regenerated from their
// fixed seeds rather than shared.
struct SameAsSfmlCase {
    const char* name;
    std::function<Pixels()> pixels;
};

// Lets gtest print a case by its name instead of dumping the std::function.
void PrintTo(const SameAsSfmlCase& picture, std::ostream* out)
{
    *out << picture.name;
}

// The same table drives both the SFML comparison and the lossless round trip below.
const SameAsSfmlCase kSameAsSfml[] = {
    {"OnePixelOpaque", [] { return drawn(1, 1, [](auto, auto) { return std::array<unsigned char, 4>{9, 99, 199, 255}; }); }},
    {"OnePixelClear", [] { return drawn(1, 1, [](auto, auto) { return std::array<unsigned char, 4>{9, 99, 199, 0}; }); }},
    {"OnePixelHalf", [] { return drawn(1, 1, [](auto, auto) { return std::array<unsigned char, 4>{9, 99, 199, 128}; }); }},
    {"OddWidth3", [] { return fromImage(patternImage(3, 2)); }},
    {"OddWidth5", [] { return fromImage(patternImage(5, 3)); }},
    {"OddWidth7", [] { return fromImage(patternImage(7, 5)); }},
    {"EvenWidth6", [] { return fromImage(patternImage(6, 4)); }},
    {"EveryAlpha", alphaSweep},
    {"Runs", [] { return runs(700, 40, 1); }},
    {"Noise", [] { return noise(333, 211, 2); }},
    // Every pixel equal to the one two before: TGA's raw packets end after one pixel each.
    {"Alternating", [] {
         // An odd width of 301 alternates two colours, one of them half clear.
         return drawn(301, 3, [](auto x, auto) {
             return x % 2 ? std::array<unsigned char, 4>{250, 5, 5, 255} : std::array<unsigned char, 4>{5, 5, 250, 128};
         });
     }},
    // 4000-byte rows: three blocks, so the rows' order across blocks shows.
    {"SeveralBlocks", [] { return runs(1000, 700, 3); }},
    {"CutShort", [] { Pixels p = noise(9, 7, 4); p.rgba.resize(101); return p; }},
    {"HeaderOnly", [] { return Pixels{13, 5, {}}; }},
};

// The parameter is a picture together with an extension that starts with a dot.
class SameAsSfml : public ::testing::TestWithParam<std::tuple<SameAsSfmlCase, const char*>> {};

TEST_P(SameAsSfml, WritesTheSameBytes)
{
    // Structured binding unpacks the tuple that Combine builds.
    const auto& [sample, extension] = GetParam();
    ScratchFolder folder;
    const Pixels pixels = sample.pixels();
    const Bytes sfml = sfmlWrites(pixels, folder.path(std::string("sfml") + extension));
    const Bytes ours = oursWrites(pixels, folder, std::string("ours") + extension);
    // If SFML wrote nothing, an empty file of ours would compare equal, so an empty result from
    // SFML stops the test first.
    ASSERT_FALSE(sfml.empty());
    // The sizes are checked on their own so that a mismatch shows both numbers. The == check below
    // avoids printing whole byte vectors.
    EXPECT_EQ(ours.size(), sfml.size());
    EXPECT_TRUE(ours == sfml) << "the files differ";
}

// Combine pairs each of the 14 pictures with both extensions, giving 28 tests.
INSTANTIATE_TEST_SUITE_P(BmpAndTga, SameAsSfml,
                         ::testing::Combine(::testing::ValuesIn(kSameAsSfml), ::testing::Values(".bmp", ".tga")),
                         [](const auto& info) {
                             // Adding 1 skips the dot, giving names such as Runs_tga; gtest
                             // accepts only letters, digits and underscores.
                             return std::string(std::get<0>(info.param).name) + "_" + (std::get<1>(info.param) + 1);
                         });

// Soft colour fields under a fine grain, as a photograph compresses.
Pixels photoLike(std::uint32_t side)
{
    // The fixed seed makes the grain, and so the PNG sizes being compared, repeat from run to run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> grain(-6, 6);
    return drawn(side, side, [&](std::uint32_t x, std::uint32_t y) {
        std::array<unsigned char, 4> pixel{};
        for (int c = 0; c < 3; ++c) {
            // Each channel uses slightly different frequencies through c. Sine, cosine and grain
            // keep the field within about 22 to 234 before clamping.
            const float field = 128 + 60 * std::sin(x * (0.013f + 0.004f * c) + y * 0.021f) +
                                40 * std::cos(y * (0.037f - 0.006f * c) - x * 0.008f * c) + grain(random);
            pixel[c] = static_cast<unsigned char>(std::fmin(255, std::fmax(0, field)));
        }
        // Alpha is opaque throughout, so only the colour fields and grain affect compression.
        pixel[3] = 255;
        return pixel;
    });
}

// A single opaque colour over the whole picture.
Pixels flat(std::uint32_t side)
{
    return drawn(side, side, [](auto, auto) { return std::array<unsigned char, 4>{40, 90, 160, 255}; });
}

// Tiles of noise repeated over the picture, as in a sprite sheet: repeats far from each other.
Pixels tiled(std::uint32_t side)
{
    // Four 32 x 32 tiles of noise are stacked vertically in one 32 x 128 picture.
    const Pixels tiles = noise(32, 32 * 4, 6);
    return drawn(side, side, [&](std::uint32_t x, std::uint32_t y) {
        // Picks the tile for each 32-pixel square. For example, x = 40, y = 10 gives (1 * 7 + 0) %
        // 4 = 3.
        const std::uint32_t tile = (x / 32 * 7 + y / 32 * 3) % 4;
        // tile * 32 + y % 32 is the row in the 32-wide tile picture. For example, tile 3, y = 10,
        // x = 40 gives ((96 + 10) * 32 + 8) * 4 = 13600.
        const unsigned char* pixel = &tiles.rgba[((tile * 32 + y % 32) * 32 + x % 32) * 4];
        // The noise's random alpha is replaced by 255.
        return std::array<unsigned char, 4>{pixel[0], pixel[1], pixel[2], 255};
    });
}

struct PngCase {
    const char* name;
    std::function<Pixels()> pixels;
};

void PrintTo(const PngCase& picture, std::ostream* out)
{
    *out << picture.name;
}

// The parameter is a single picture, since PNG is the only format checked here.
class PngOutput : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngOutput, IsExactAndNoLargerThanSfmls)
{
    ScratchFolder folder;
    const Pixels pixels = GetParam().pixels();
    const Bytes sfml = sfmlWrites(pixels, folder.path("sfml.png"));
    const Bytes ours = oursWrites(pixels, folder, "ours.png");

    // Our PNG may not be larger than SFML's for the same pixels.
    EXPECT_LE(ours.size(), sfml.size());
    // Our file is decoded back with SFML and compared with the input bytes. Every PNG case
    // supplies full pixel data, so no padding is needed here.
    const sf::Image back = loadImage(folder.path("ours.png"));
    // A wrong size stops the test before the pixel comparison, which would be meaningless.
    ASSERT_EQ(back.getSize(), sf::Vector2u(pixels.width, pixels.height));
    EXPECT_TRUE(pixelBytes(back) == pixels.rgba) << "the pixels differ";
}

// The pictures are three 512 x 512 squares and 300 x 200 noise.
INSTANTIATE_TEST_SUITE_P(Pictures, PngOutput,
                         ::testing::Values(PngCase{"PhotoLike", [] { return photoLike(512); }},
                                           PngCase{"Flat", [] { return flat(512); }},
                                           PngCase{"Tiled", [] { return tiled(512); }},
                                           PngCase{"Noise", [] { return noise(300, 200, 7); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The formats our own readers read back: the data file comes back byte for byte, colours under
// clear pixels included, across blocks of rows too.
class LosslessRoundTrip : public ::testing::TestWithParam<std::tuple<SameAsSfmlCase, const char*>> {};

TEST_P(LosslessRoundTrip, DataToImageToDataIsExact)
{
    const auto& [sample, extension] = GetParam();
    Pixels pixels = sample.pixels();
    // The pixels are padded here so that data is a complete data file. CutShort's added zeros must
    // then come back in back.dat too.
    pixels.rgba.resize(std::size_t{pixels.width} * pixels.height * 4, 0);
    const Bytes data = imageDataFile(pixels.width, pixels.height, pixels.rgba);
    ScratchFolder folder;
    writeBytes(folder.path("image.dat"), data);
    const std::string image = folder.path(std::string("image") + extension);

    // ASSERT is used because reading back an image that was never written would only repeat the
    // failure.
    ASSERT_EQ(dataToImageFile(folder.path("image.dat"), image), ImageOutcome::ImageWritten);
    ASSERT_EQ(imageFileToData(image, folder.path("back.dat")), ImageOutcome::DataWritten);

    EXPECT_TRUE(readBytes(folder.path("back.dat")) == data) << "the pixels differ";
}

// Each of the 14 pictures is run in QOI, WebP and TIFF, giving 42 tests.
INSTANTIATE_TEST_SUITE_P(OurReaders, LosslessRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kSameAsSfml), ::testing::Values(".qoi", ".webp", ".tif")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + (std::get<1>(info.param) + 1);
                         });

struct LimitCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    // The target's extension chooses the format, and it is matched in any case, as in out.WEBP and
    // out.jpeg.
    const char* target;
    ImageOutcome outcome;
};

void PrintTo(const LimitCase& limit, std::ostream* out)
{
    *out << limit.name;
}

// Each side the format can hold, and one more; the header alone, so the pixels are transparent.
const LimitCase kLimits[] = {
    {"JpegWidest", 65500, 1, "out.jpg", ImageOutcome::ImageWritten},
    {"JpegTooWide", 65501, 1, "out.jpg", ImageOutcome::ImageNotSaved},
    {"JpegTooTall", 1, 65501, "out.jpeg", ImageOutcome::ImageNotSaved},
    {"TgaWidest", 65535, 1, "out.tga", ImageOutcome::ImageWritten},
    {"TgaTooWide", 65536, 1, "out.tga", ImageOutcome::ImageNotSaved},
    {"TgaTooTall", 1, 65536, "out.tga", ImageOutcome::ImageNotSaved},
    {"PngWiderThan16Bits", 70000, 2, "out.png", ImageOutcome::ImageWritten},
    // 54 + 4 x (2^30 - 1) bytes: over the 32-bit file size field by 50 bytes.
    {"BmpOverFourGiB", 1, 0x3FFFFFFF, "out.bmp", ImageOutcome::ImageNotSaved},
    {"BmpWiderThan16Bits", 70000, 2, "out.bmp", ImageOutcome::ImageWritten},
    // WebP's widest, 16383, is written in test_encoded_images.py: SFML does not read WebP.
    {"WebpTooWide", 16384, 1, "out.webp", ImageOutcome::ImageNotSaved},
    {"WebpTooTall", 1, 16384, "out.WEBP", ImageOutcome::ImageNotSaved},
};

class ImageEncoderLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ImageEncoderLimits, RefuseOnlyWhatTheFormatCannotHold)
{
    const LimitCase& limit = GetParam();
    ScratchFolder folder;
    // The empty pixel list leaves a header only, so even 65535-wide images need no pixel data in
    // the test.
    writeBytes(folder.path("image.dat"), imageDataFile(limit.width, limit.height, {}));
    // A previous target is put in place so that a refusal can be shown to leave it untouched.
    writeBytes(folder.path(limit.target), kPreviousTarget);

    EXPECT_EQ(dataToImageFile(folder.path("image.dat"), folder.path(limit.target)), limit.outcome);

    // Exactly these two entries must remain: no temporary file and no second output.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"image.dat", limit.target}));
    if (limit.outcome == ImageOutcome::ImageWritten) {
        // A written image is read back with SFML to confirm it holds the requested sides.
        EXPECT_EQ(loadImage(folder.path(limit.target)).getSize(), sf::Vector2u(limit.width, limit.height));
    } else {
        EXPECT_EQ(readBytes(folder.path(limit.target)), kPreviousTarget);
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, ImageEncoderLimits, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// bottomUp marks formats whose rows are asked for from the last row upwards, here BMP and TGA.
struct OrderCase {
    const char* extension;
    bool bottomUp;
};

void PrintTo(const OrderCase& order, std::ostream* out)
{
    *out << order.extension << (order.bottomUp ? ", rows bottom-up" : ", rows top-down");
}

class EncoderRowOrder : public ::testing::TestWithParam<OrderCase> {};

// 300 x 2000: rows of 1200 bytes, so three blocks of rows.
constexpr std::uint32_t kOrderWidth = 300;
constexpr std::uint32_t kOrderHeight = 2000;

TEST_P(EncoderRowOrder, AsksForEveryRowOnceInBlocksInTheFormatsOrder)
{
    // encoderForExtension returns null for an unknown extension, and the ASSERT stops the test
    // before that could be dereferenced.
    const ImageEncoder* encoder = encoderForExtension(GetParam().extension);
    ASSERT_NE(encoder, nullptr);
    // The output goes to a temporary stream, since only the order of row requests is checked.
    const FileHandle out(std::tmpfile());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    // Each request is recorded, and its count x 300 x 4 bytes are filled with the low byte of
    // first.
    const RowSource rows = [&](std::uint32_t first, std::uint32_t count, unsigned char* pixels) {
        asked.emplace_back(first, count);
        std::fill(pixels, pixels + std::size_t{count} * kOrderWidth * 4, static_cast<unsigned char>(first));
        return true;
    };

    ASSERT_TRUE(encoder->encode(out.get(), kOrderWidth, kOrderHeight, rows, EncoderChoices{}));

    // The 2000 rows must come in exactly three requests, each no larger than rowsPerBlock.
    ASSERT_EQ(asked.size(), 3u);
    // next starts at the image's bottom edge (2000) for bottom-up formats and at row 0 for the
    // others.
    std::uint32_t next = GetParam().bottomUp ? kOrderHeight : 0;
    for (const auto& [first, count] : asked) {
        EXPECT_LE(count, rowsPerBlock(kOrderWidth, kOrderHeight));
        if (GetParam().bottomUp) {
            // Each block must end where the previous one began. For example, a first block of
            // first 1300 and count 700 must be followed by one ending at 1300.
            EXPECT_EQ(first + count, next);
            next = first;
        } else {
            // Each block must start where the previous one ended.
            EXPECT_EQ(first, next);
            next = first + count;
        }
    }
    // Ending exactly at the far edge proves the blocks covered every row once, with no gap or
    // overlap.
    EXPECT_EQ(next, GetParam().bottomUp ? 0u : kOrderHeight);
}

TEST_P(EncoderRowOrder, StopsWhenTheRowsFail)
{
    const ImageEncoder* encoder = encoderForExtension(GetParam().extension);
    ASSERT_NE(encoder, nullptr);
    const FileHandle out(std::tmpfile());
    int calls = 0;
    // The first call succeeds and the second fails.
    const RowSource rows = [&](std::uint32_t, std::uint32_t count, unsigned char* pixels) {
        std::fill(pixels, pixels + std::size_t{count} * kOrderWidth * 4, 0);
        return ++calls < 2;
    };

    // encode must report the failure and ask for no third block.
    EXPECT_FALSE(encoder->encode(out.get(), kOrderWidth, kOrderHeight, rows, EncoderChoices{}));
    EXPECT_EQ(calls, 2);
}

// The test name is the extension without its dot.
INSTANTIATE_TEST_SUITE_P(Formats, EncoderRowOrder,
                         ::testing::Values(OrderCase{".png", false}, OrderCase{".jpg", false},
                                           OrderCase{".bmp", true}, OrderCase{".tga", true},
                                           OrderCase{".qoi", false}, OrderCase{".webp", false},
                                           OrderCase{".tif", false}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

// The TIFF writer compresses its strips on worker threads: whatever their number, the same bytes,
// and the pixels read back exactly. 1024 x 1100: strips of 256 rows, the last one short, so more
// strips than two workers hold in flight.
TEST(TiffWorkers, WriteTheSameBytesOnAnyNumberOfThreadsAndReadBackExactly)
{
    const sf::Image image = patternImage(1024, 1100);
    const Bytes rgba = pixelBytes(image);
    // rowBytes is a size_t, so first * rowBytes and count * rowBytes are computed in size_t.
    const RowSource rows = [&](std::uint32_t first, std::uint32_t count, unsigned char* pixels) {
        const std::size_t rowBytes = std::size_t{image.getSize().x} * 4;
        std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(first * rowBytes), count * rowBytes, pixels);
        return true;
    };
    ScratchFolder folder;
    // Each worker count writes its own file, on1.tif, on2.tif and so on, in the same folder.
    const auto write = [&](unsigned workers) {
        const std::string path = folder.path("on" + std::to_string(workers) + ".tif");
        const FileHandle out = openFile(path, "wb");
        // Because of &&, encode is not called when the file failed to open, and the failure shows
        // up as an EXPECT.
        EXPECT_TRUE(out && encodeTiffOnWorkers(out.get(), image.getSize().x, image.getSize().y, rows, workers));
        return path;
    };

    // The single-worker file is the reference: its pixels are checked exactly, and the other
    // worker counts must match its bytes.
    const std::string alone = write(1);
    ASSERT_EQ(imageFileToData(alone, folder.path("back.dat")), ImageOutcome::DataWritten);
    EXPECT_TRUE(readBytes(folder.path("back.dat")) == dataFileOf(image)) << "the pixels differ";
    for (unsigned workers : {2u, 3u, 8u})
        EXPECT_TRUE(readBytes(write(workers)) == readBytes(alone)) << workers << " workers wrote other bytes";
}

TEST(EncoderTable, PicksByExtensionWhateverItsCase)
{
    // Upper-case and mixed-case forms of every extension are accepted.
    for (const char* extension : {".png", ".PNG", ".jpg", ".JPEG", ".Jpeg", ".bmp", ".BMP", ".tga", ".TgA", ".qoi", ".QOI", ".webp", ".WebP", ".tif", ".TIFF"})
        EXPECT_NE(encoderForExtension(extension), nullptr) << extension;
    // An empty string, a lone dot, a missing dot, a trailing space, .jpe and unsupported
    // extensions all give null.
    for (const char* extension : {"", ".", ".gif", ".jpe", "png", ".png ", ".dat"})
        EXPECT_EQ(encoderForExtension(extension), nullptr) << extension;
    // The two spellings must share the same encode entry, not just both be present.
    EXPECT_EQ(encoderForExtension(".jpeg")->encode, encoderForExtension(".jpg")->encode);
    EXPECT_EQ(encoderForExtension(".tiff")->encode, encoderForExtension(".tif")->encode);
}

}  // namespace
