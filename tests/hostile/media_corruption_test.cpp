#include "hostile_files.hpp"
#include "image_fixtures.hpp"
#include "mutations.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/OutputSoundFile.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

// Every header byte of these formats, and a sample of the payload behind it.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kPayloadStride = 29;

// A damaged file ends quickly whatever it declares: its decoding costs what its bytes hold. The
// bound is loose for the sanitizer build; a valid file of these takes about a millisecond.
constexpr std::chrono::seconds kLongestConversion{5};

// One valid file of each format and kind of coding, from the decoder tests' fixtures.
const char* const kDamagedImages[] = {
    "png_rgba", "png_interlaced", "png_palette_trns", "jpeg_baseline", "jpeg_progressive", "jpeg_cmyk",
    "bmp_8bit", "bmp_24bit", "bmp_rle8", "bmp_v5_alpha", "tga_rgba_rle", "tga_colour_mapped", "gif_transparency",
    "gif_interlaced", "psd_rgba", "psd_rgba_raw", "pnm_p6_16bit", "pnm_p3", "hdr_rle", "hdr_flat", "pic_rgba",
};

class DamagedImageFile : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedImageFile, endsQuicklyAndWritesAWholeImageOrNothing)
{
    ScratchFolder folder;
    const Bytes valid = readBytes(fixtureImage(GetParam()));
    ASSERT_FALSE(valid.empty());
    const std::string source = folder.path("source.image");
    const std::string target = folder.path("target.dat");
    const std::set<std::string> entries{"source.image", "target.dat"};
    int encrypted = 0;
    int refused = 0;
    for (const Mutation& mutation : allMutations(valid, damagedPositions(valid.size(), kHeaderBytes, kPayloadStride))) {
        SCOPED_TRACE(mutation.name);
        writeBytes(source, mutation.bytes);
        writeBytes(target, kPreviousTarget);

        const auto started = std::chrono::steady_clock::now();
        const ImageOutcome outcome = imageFileToData(source, target);
        ASSERT_LT(std::chrono::steady_clock::now() - started, kLongestConversion);

        if (outcome == ImageOutcome::Encrypted) {
            const Bytes written = readBytes(target);
            ASSERT_GE(written.size(), 8u);
            ASSERT_EQ(written.size(), 8 + std::uint64_t{headerField(written, 0)} * headerField(written, 4) * 4);
            ++encrypted;
        } else {
            ASSERT_TRUE(outcome == ImageOutcome::SourceNotImage || outcome == ImageOutcome::SourceTooLarge)
                << ::testing::PrintToString(outcome);
            ASSERT_EQ(readBytes(target), kPreviousTarget);
            ++refused;
        }
        ASSERT_EQ(entriesOf(folder), entries);
    }
    RecordProperty("encrypted", encrypted);
    RecordProperty("refused", refused);
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedImageFile, ::testing::ValuesIn(kDamagedImages),
                         [](const auto& info) { return std::string(info.param); });

Bytes validSound(const ScratchFolder& folder, const std::string& extension)
{
    const std::string path = folder.path("valid." + extension);
    {
        sf::OutputSoundFile output;
        EXPECT_TRUE(output.openFromFile(path, 22050, 2));
        const Samples samples = knownSamples(2 * 300);
        output.write(samples.data(), samples.size());
    }
    return readBytes(path);
}

class DamagedSoundFile : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedSoundFile, endsInADefinedOutcomeAndWritesWhatSfmlDecodes)
{
    ScratchFolder folder;
    const Bytes valid = validSound(folder, GetParam());
    ASSERT_FALSE(valid.empty());
    const std::string source = folder.path("source." + GetParam());
    const std::string target = folder.path("target.dat");
    const std::set<std::string> entries{"source." + GetParam(), "target.dat", "valid." + GetParam()};
    int encrypted = 0;
    for (const Mutation& mutation : allMutations(valid, damagedPositions(valid.size(), kHeaderBytes, kPayloadStride))) {
        SCOPED_TRACE(mutation.name);
        writeBytes(source, mutation.bytes);
        writeBytes(target, kPreviousTarget);

        const AudioOutcome outcome = audioFileToData(source, target);

        ASSERT_TRUE(outcome == AudioOutcome::Encrypted || outcome == AudioOutcome::SourceNotAudio ||
                    outcome == AudioOutcome::FormatRefused)
            << ::testing::PrintToString(outcome);
        if (outcome == AudioOutcome::Encrypted) {
            // What SFML decodes from the same bytes is what the data file must hold.
            sf::InputSoundFile decoded;
            ASSERT_TRUE(decoded.openFromFile(source));
            Samples samples(decoded.getSampleCount());
            ASSERT_EQ(decoded.read(samples.data(), samples.size()), samples.size());
            ASSERT_EQ(readBytes(target), audioDataFile(decoded.getSampleRate(), decoded.getChannelCount(), samples));
            ++encrypted;
        } else {
            ASSERT_EQ(readBytes(target), kPreviousTarget);
        }
        ASSERT_EQ(entriesOf(folder), entries);
    }
    RecordProperty("encrypted", encrypted);
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedSoundFile, ::testing::Values("wav", "flac", "ogg"),
                         [](const auto& info) { return info.param; });

}  // namespace
