/*
 * Checks previewFile, which reads a file as its PreviewRequest's mode says and returns
 * PreviewFacts, and previewLines, which turns those facts into the preview's text lines. Image and
 * sound cases are parameterised over formats, and data-file cases over header values and body
 * lengths. Further cases cover missing paths, folders, short image data, audio-data waveforms and
 * a cancelled read. Each test writes its files in its own ScratchFolder.
 */
#include "preview_test_files.hpp"

#include "preview/preview_facts.hpp"
#include "preview/preview_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PreviewFactsTest : public ::testing::Test {
protected:
    ScratchFolder folder;
};

struct ImageCase {
    const char* name;
    const char* format;
};

// GoogleTest uses this PrintTo to show a case in failure messages, as its file name and expected
// format.
void PrintTo(const ImageCase& image, std::ostream* out)
{
    *out << image.name << " (" << image.format << ")";
}

class ImageFormats : public PreviewFactsTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageFormats, AnImageShowsItsFormatSizeAndAThumbnail)
{
    // A 220 x 100 image is expected to get a 110 x 50 thumbnail, half of each side.
    const std::string path = savedImage(folder, redAndBlue(220, 100, 0), GetParam().name);
    const PreviewFacts facts = previewFile({path, PreviewMode::MediaFile});
    EXPECT_EQ(facts.kind, PreviewKind::Image);
    EXPECT_EQ(facts.format, GetParam().format);
    EXPECT_EQ(facts.width, 220u);
    EXPECT_EQ(facts.height, 100u);
    EXPECT_EQ(facts.fileBytes, std::filesystem::file_size(path));
    ASSERT_TRUE(facts.thumbnail.has_value());
    EXPECT_EQ(facts.thumbnail->width, 110u);
    EXPECT_EQ(facts.thumbnail->height, 50u);
    EXPECT_TRUE(facts.problem.empty());
    EXPECT_EQ(previewLines(facts).front(), std::string(GetParam().format) + " image, 220 x 100");
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFormats,
                         ::testing::Values(ImageCase{"a.png", "PNG"}, ImageCase{"a.bmp", "BMP"},
                                           ImageCase{"a.tga", "TGA"}, ImageCase{"a.jpg", "JPEG"}),
                         [](const auto& info) { return std::string(info.param.format); });

TEST_F(PreviewFactsTest, TheFormatComesFromTheContentNotTheName)
{
    const std::string png = savedImage(folder, redAndBlue(4, 4, 0), "a.png");
    // The PNG gets a .jpg name, and its format must still come out as PNG.
    std::filesystem::rename(png, folder.path("really-a-png.jpg"));
    EXPECT_EQ(previewFile({folder.path("really-a-png.jpg"), PreviewMode::MediaFile}).format, "PNG");
}

TEST_F(PreviewFactsTest, ACutShortImageSaysTheConversionRefusesIt)
{
    Bytes png = readBytes(savedImage(folder, redAndBlue(64, 64, 0), "a.png"));
    // Keeping the first half of a 64 x 64 PNG leaves a file still recognised as an image but not
    // decodable, so a problem takes the thumbnail's place.
    png.resize(png.size() / 2);
    writeBytes(folder.path("cut.png"), png);
    const PreviewFacts facts = previewFile({folder.path("cut.png"), PreviewMode::MediaFile});
    EXPECT_EQ(facts.kind, PreviewKind::Image);
    EXPECT_FALSE(facts.thumbnail.has_value());
    EXPECT_NE(facts.problem.find("refuses"), std::string::npos);
}

struct SoundCase {
    const char* name;
    const char* format;
    bool exact;  // lossless: the peaks are the samples' own
};

void PrintTo(const SoundCase& sound, std::ostream* out)
{
    *out << sound.name << " (" << sound.format << (sound.exact ? ", lossless)" : ", lossy)");
}

class SoundFormats : public PreviewFactsTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundFormats, ASoundShowsItsFormatRateChannelsDurationAndWaveform)
{
    const std::string path = folder.path(GetParam().name);
    // 2.5 s at 8 kHz, stereo: the first half silent.
    ASSERT_TRUE(writeSound(path, 8000, 2, silenceThenLoud(20000, 2)));
    const PreviewFacts facts = previewFile({path, PreviewMode::MediaFile});
    ASSERT_EQ(facts.kind, PreviewKind::Sound);
    EXPECT_EQ(facts.format, GetParam().format);
    EXPECT_EQ(facts.sampleRate, 8000u);
    EXPECT_EQ(facts.channelCount, 2u);
    EXPECT_EQ(facts.frames, 20000u);
    // 20000 frames at 8000 Hz is 2.5 s, shown as 0:02, so the seconds are cut rather than rounded.
    EXPECT_EQ(previewLines(facts)[1], "8000 Hz, 2 channels, 0:02");
    ASSERT_EQ(facts.waveform.columns.size(), kWaveformColumns);
    // Columns at one quarter and three quarters fall well inside the silent half and the loud
    // half, away from the seam in the middle.
    const WaveColumn quiet = facts.waveform.columns[kWaveformColumns / 4];
    const WaveColumn loud = facts.waveform.columns[kWaveformColumns * 3 / 4];
    // Lossless formats must show the exact peaks of 0 and ±30000; Ogg Vorbis only needs a narrow
    // spread in the quiet column and a wide one in the loud column.
    if (GetParam().exact) {
        EXPECT_EQ(quiet.low, 0);
        EXPECT_EQ(quiet.high, 0);
        EXPECT_EQ(loud.low, -30000);
        EXPECT_EQ(loud.high, 30000);
    } else {
        EXPECT_LT(quiet.high - quiet.low, 2000);
        EXPECT_GT(loud.high - loud.low, 40000);
    }
}

// Case names keep the format's first three characters (WAV, FLA, Ogg), since a GoogleTest
// parameter name may not contain the space in "Ogg Vorbis".
INSTANTIATE_TEST_SUITE_P(Formats, SoundFormats,
                         ::testing::Values(SoundCase{"a.wav", "WAV", true}, SoundCase{"a.flac", "FLAC", true},
                                           SoundCase{"a.ogg", "Ogg Vorbis", false}),
                         [](const auto& info) { return std::string(info.param.format).substr(0, 3); });

TEST_F(PreviewFactsTest, AWavThatAnnouncesMoreThanItHoldsIsRefused)
{
    // Mono, so the 100 samples written are 100 frames, while the header announces 0xFFFFFFF0 / 2
    // samples.
    writeBytes(folder.path("short.wav"), wavFile(8000, 1, 0xFFFFFFF0u / 2, Samples(100, 5)));
    const PreviewFacts facts = previewFile({folder.path("short.wav"), PreviewMode::MediaFile});
    EXPECT_EQ(facts.kind, PreviewKind::Sound);
    EXPECT_EQ(facts.frames, 100u);  // a data size past the end means every sample up to the end
}

struct DataCase {
    const char* name;
    PreviewMode mode;
    std::uint32_t first, second;  // the header
    // Bytes after the 8-byte header, so the size line is this plus 8: 24 body bytes show as 32
    // bytes.
    std::uint64_t bodyBytes;
    std::vector<std::string> lines;
};

void PrintTo(const DataCase& data, std::ostream* out)
{
    *out << data.name << ": header " << data.first << ", " << data.second << " and " << data.bodyBytes << " bytes";
}

class DataVerdicts : public PreviewFactsTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(DataVerdicts, ADataFileIsReadAsTheChosenModeReadsIt)
{
    const DataCase& c = GetParam();
    Bytes bytes;
    // The two header values are written with putU32, and the file is then extended to its full
    // length.
    putU32(bytes, c.first);
    putU32(bytes, c.second);
    writeBytes(folder.path("a.dat"), bytes);
    // Sparse: a long sound costs no disk.
    std::filesystem::resize_file(folder.path("a.dat"), 8 + c.bodyBytes);
    const PreviewFacts facts = previewFile({folder.path("a.dat"), c.mode});
    EXPECT_EQ(previewLines(facts), c.lines);
}

// 44100 Hz stereo at 2 bytes a sample for 192 s is 33868800 body bytes: 3:12, and 32.3 MiB with
// the header. In audio mode, 16001 bytes at 8000 Hz mono give 8000 whole frames (0:01) with the
// odd byte dropped. 640 x 480 x 4 bytes read as 960-byte frames of 480 channels give 1280 frames,
// or 2 s at 640 Hz. 2 bytes cannot fill one 4-byte stereo frame.
const std::uint64_t kThreeMinutesTwelve = 44100ull * 2 * 2 * 192;

// In image mode the body needs 4 bytes a pixel: 3 x 2 needs 24, so 13 bytes hold 3 whole pixels
// and leave 3 missing, while 30 bytes leave 6 over. 70000 x 70000 x 4 is beyond 2^32. The audio
// body read as 44100 x 2 pixels needs 352800 bytes and leaves 33516000 over.
INSTANTIATE_TEST_SUITE_P(
    Files, DataVerdicts,
    ::testing::Values(
        DataCase{"Whole", PreviewMode::ImageData, 3, 2, 24,
                 {"image data, 3 x 2", "whole: every pixel is in the file", "32 bytes"}},
        DataCase{"Short", PreviewMode::ImageData, 3, 2, 13,
                 {"image data, 3 x 2", "short: 3 pixels will be transparent black", "21 bytes"}},
        DataCase{"Long", PreviewMode::ImageData, 3, 2, 30,
                 {"image data, 3 x 2", "longer than its pixels: 6 bytes will be ignored", "38 bytes"}},
        DataCase{"NoPixels", PreviewMode::ImageData, 0, 2, 0,
                 {"image data, 0 x 2", "8 bytes", "width or height 0: Data to Image writes no image"}},
        DataCase{"TooLarge", PreviewMode::ImageData, 70000, 70000, 4,
                 {"image data, 70000 x 70000", "12 bytes",
                  "width x height x 4 is beyond 32 bits: Data to Image refuses it"}},
        DataCase{"AudioInImageMode", PreviewMode::ImageData, 44100, 2, kThreeMinutesTwelve,
                 {"image data, 44100 x 2", "longer than its pixels: 33516000 bytes will be ignored", "32.3 MiB",
                  "this looks like an audio data file: 44100 Hz, 2 channels, 3:12"}},
        DataCase{"Audio", PreviewMode::AudioData, 44100, 2, kThreeMinutesTwelve,
                 {"audio data", "44100 Hz, 2 channels, 3:12", "32.3 MiB"}},
        DataCase{"OddByteIgnored", PreviewMode::AudioData, 8000, 1, 16001,
                 {"audio data", "8000 Hz, 1 channel, 0:01", "15.6 KiB"}},
        DataCase{"ImageInAudioMode", PreviewMode::AudioData, 640, 480, 640 * 480 * 4,
                 {"audio data", "640 Hz, 480 channels, 0:02", "1.2 MiB",
                  "no sound has this rate and channel count: Data to Audio refuses it",
                  "this looks like an image data file: 640 x 480"}},
        DataCase{"NoWholeFrame", PreviewMode::AudioData, 8000, 2, 2,
                 {"audio data", "8000 Hz, 2 channels, 0:00", "10 bytes",
                  "no whole frame of samples: Data to Audio writes no sound"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewFactsTest, NothingToShowSaysWhy)
{
    writeBytes(folder.path("text.txt"), Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    writeBytes(folder.path("tiny.dat"), Bytes{1, 2, 3, 4, 5});
    std::filesystem::create_directory(folder.path("folder"));
    // The paths are made in the loop: an array of requests holding strings draws a false
    // maybe-uninitialized warning from GCC 12 at -O3.
    const struct {
        const char* name;
        PreviewMode mode;
        std::vector<std::string> lines;
    } cases[] = {
        {"missing.png", PreviewMode::MediaFile, {"no such file"}},
        {"folder", PreviewMode::MediaFile, {"a folder"}},
        {"folder", PreviewMode::ImageData, {"a folder"}},
        {"text.txt", PreviewMode::MediaFile, {"not an image or sound this program reads"}},
        {"tiny.dat", PreviewMode::ImageData, {"shorter than a data file's header"}},
        {"tiny.dat", PreviewMode::AudioData, {"shorter than a data file's header"}},
        {nullptr, PreviewMode::MediaFile, {}},
    };
    for (const auto& c : cases) {
        // A null name stands for an empty path, which must give no lines at all.
        const PreviewRequest request{c.name ? folder.path(c.name) : std::string(), c.mode};
        EXPECT_EQ(previewLines(previewFile(request)), c.lines) << request.path;
    }
}

TEST_F(PreviewFactsTest, ADataFileMadeFromAnImageShowsTheImagesThumbnail)
{
    // Boxes of 2 x 2 pixels: the one row sampled of each box row is like the other.
    const sf::Image image = redAndBlue(220, 110, 40);
    // The same pixels reach previewFile once as a PNG and once as image data, and the two
    // thumbnails must match byte for byte.
    const PreviewFacts fromImage = previewFile({savedImage(folder, image, "a.png"), PreviewMode::MediaFile});
    writeBytes(folder.path("a.dat"), imageDataFile(220, 110, pixelsOf(image)));
    const PreviewFacts fromData = previewFile({folder.path("a.dat"), PreviewMode::ImageData});
    ASSERT_TRUE(fromImage.thumbnail && fromData.thumbnail);
    EXPECT_EQ(fromData.thumbnail->width, fromImage.thumbnail->width);
    EXPECT_EQ(fromData.thumbnail->rgba, fromImage.thumbnail->rgba);
}

TEST_F(PreviewFactsTest, AShortDataFilesMissingRowsShowTheCheckerboard)
{
    const sf::Image image = redAndBlue(100, 100, 0);
    Bytes file = imageDataFile(100, 100, pixelsOf(image));
    // This keeps the 8-byte header and 50 of the 100 rows at 4 bytes a pixel, so 5000 pixels are
    // missing.
    file.resize(8 + 100 * 50 * 4);  // the lower half missing
    writeBytes(folder.path("half.dat"), file);
    const PreviewFacts facts = previewFile({folder.path("half.dat"), PreviewMode::ImageData});
    EXPECT_EQ(facts.missingPixels, 5000u);
    ASSERT_TRUE(facts.thumbnail);
    // Gives a thumbnail pixel's RGB, with rows of width pixels at 4 bytes each.
    const auto pixel = [&](unsigned x, unsigned y) {
        const unsigned char* p = &facts.thumbnail->rgba[(y * facts.thumbnail->width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(10, 10), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(100, 10), (std::vector<int>{0, 0, 255}));
    // Thumbnail row 100 falls in the missing half, where a checkerboard stands in; x 2 and x 10
    // land on squares of different shades.
    EXPECT_EQ(pixel(2, 100), (std::vector<int>{kCheckerLight, kCheckerLight, kCheckerLight}));
    EXPECT_EQ(pixel(10, 100), (std::vector<int>{kCheckerDark, kCheckerDark, kCheckerDark}));
}

TEST_F(PreviewFactsTest, AnAudioDataFilesWaveformIsSampledFromItsSamples)
{
    // 40000 frames with the first half silent: columns 0 to 99 fall in the silence, and 100 to 199
    // in the loud half with its peaks of ±30000.
    writeBytes(folder.path("a.dat"), audioDataFile(8000, 2, silenceThenLoud(40000, 2)));
    const PreviewFacts facts = previewFile({folder.path("a.dat"), PreviewMode::AudioData});
    ASSERT_EQ(facts.waveform.columns.size(), kWaveformColumns);
    for (unsigned column : {0u, 50u, 99u}) {
        EXPECT_EQ(facts.waveform.columns[column].low, 0) << column;
        EXPECT_EQ(facts.waveform.columns[column].high, 0) << column;
    }
    for (unsigned column : {100u, 150u, 199u}) {
        EXPECT_EQ(facts.waveform.columns[column].low, -30000) << column;
        EXPECT_EQ(facts.waveform.columns[column].high, 30000) << column;
    }
}

TEST_F(PreviewFactsTest, ACancelledReadingIsIncomplete)
{
    const std::string image = savedImage(folder, redAndBlue(64, 64, 0), "a.png");
    ASSERT_TRUE(writeSound(folder.path("a.wav"), 8000, 1, Samples(8000, 1)));
    writeBytes(folder.path("a.dat"), imageDataFile(64, 64, pixelsOf(redAndBlue(64, 64, 0))));
    const PreviewRequest requests[] = {{image, PreviewMode::MediaFile},
                                       {folder.path("a.wav"), PreviewMode::MediaFile},
                                       {folder.path("a.dat"), PreviewMode::ImageData}};
    for (const PreviewRequest& request : requests) {
        ConversionProgress progress;
        // The progress is cancelled before previewFile starts, so each reader (image, sound and
        // image data) must see it and come back incomplete.
        progress.cancelRequested = true;
        EXPECT_FALSE(previewFile(request, &progress).complete) << request.path;
    }
}

}  // namespace
