/*
 * Damages a valid image data file and a valid audio data file in many named ways and converts each
 * damaged copy to several target formats. Each outcome is checked against what the oracle computes
 * from the bytes alone. A written target is read back through SFML and compared with the header
 * and pixels or samples; a refused one must keep its earlier bytes. After every conversion the
 * folder must hold only the source and that one target, which is then removed before the next
 * extension.
 */
#include "hostile_files.hpp"
#include "mutations.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A valid image carries 9 x 7 x 4 = 252 pixel bytes after its 8-byte header.
constexpr std::uint32_t kWidth = 9;
constexpr std::uint32_t kHeight = 7;

// A damaged header may declare up to a thousand million pixels, a legitimate image of up to
// 4 GiB whose conversion writes gigabytes: only cost, no new path. Those above this many pixels
// are counted rather than converted; the headers at and beyond the limit have their own tests.
constexpr std::uint64_t kPixelBudget = std::uint64_t{1} << 22;

// Success means the target loads with the header's width and height. PNG must match the declared
// pixels byte for byte, zeros included where the file ended early.
void expectImageHolds(const std::string& path, const std::string& extension, const Bytes& data)
{
    sf::Image image;
    ASSERT_TRUE(image.loadFromFile(path));
    ASSERT_EQ(image.getSize(), sf::Vector2u(headerField(data, 0), headerField(data, 4)));
    const Bytes expected = declaredPixels(data);
    const unsigned char* written = image.getPixelsPtr();
    if (extension == "png") {
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written));
        return;
    }
    // BMP keeps no alpha (SFML blends it away), so only opaque pixels keep their colour.
    for (std::size_t at = 0; at < expected.size(); at += 4) {
        if (expected[at + 3] == 255) {
            // ASSERT stops at the first wrong pixel and reports its index, instead of one failure
            // per pixel.
            ASSERT_TRUE(std::equal(written + at, written + at + 3, expected.begin() + static_cast<std::ptrdiff_t>(at)))
                << "pixel " << at / 4;
        }
    }
}

TEST(DamagedImageDataFile, endsInADefinedOutcomeAndKeepsTheTargetOnFailure)
{
    const Bytes valid = imageDataFile(kWidth, kHeight, knownPixels(kWidth * kHeight));
    // Each mutation is a named byte variant of the valid file. Its expected outcome is derived
    // again from its own bytes.
    const std::vector<Mutation> mutations = allMutations(valid, damagedPositions(valid.size(), 8, 13));
    ScratchFolder folder;
    const std::string source = folder.path("source.dat");
    int converted = 0;
    std::vector<std::string> beyondBudget;  // named in the test's properties
    for (const Mutation& mutation : mutations) {
        const ImageOutcome expected = expectedImageOutcome(mutation.bytes);
        // Only a header that would be written costs a large conversion; refused ones stop at once
        // and still run. The budget is 2^22 = 4194304 pixels, or 16 MiB of RGBA.
        if (expected == ImageOutcome::ImageWritten && declaredPixelCount(mutation.bytes) > kPixelBudget) {
            beyondBudget.push_back(mutation.name);
            continue;
        }
        // The source is written once and shared by both extensions of the mutation.
        writeBytes(source, mutation.bytes);
        for (const std::string extension : {"png", "bmp"}) {
            SCOPED_TRACE(mutation.name + ", to ." + extension);
            const std::string target = folder.path("target." + extension);
            // Filling the target first lets a failed conversion be shown to have left it
            // untouched.
            writeBytes(target, kPreviousTarget);

            const ImageOutcome outcome = dataToImageFile(source, target);

            ASSERT_EQ(outcome, expected);
            if (outcome == ImageOutcome::ImageWritten)
                ASSERT_NO_FATAL_FAILURE(expectImageHolds(target, extension, mutation.bytes));
            else
                ASSERT_EQ(readBytes(target), kPreviousTarget);
            // No temporary or partial file may be left beside the target, whatever the outcome.
            ASSERT_EQ(entriesOf(folder), (std::set<std::string>{"source.dat", "target." + extension}));
            // Removing the target keeps the next extension's folder check at exactly two entries.
            std::filesystem::remove(std::filesystem::u8path(target));
            ++converted;
        }
    }
    // The skipped ones are the high bytes of a field growing it beyond the budget; most stay.
    EXPECT_LT(beyondBudget.size(), mutations.size() / 10);
    // The conversion count shows how many actually ran, so a run that skipped most of them stands
    // out.
    RecordProperty("conversions", converted);
    std::string names;
    for (const std::string& name : beyondBudget)
        names += (names.empty() ? "" : "; ") + name;
    RecordProperty("beyondBudget", names);
}

// The valid sound is 300 frames x 2 channels x 2 bytes = 1200 bytes after the header.
constexpr std::uint32_t kSampleRate = 22050;
constexpr std::uint32_t kChannelCount = 2;
constexpr std::size_t kFrames = 300;

// The sample count must equal the whole frames the data holds. Only WAV and FLAC are compared
// sample by sample.
void expectSoundHolds(const std::string& path, const std::string& extension, const Bytes& data)
{
    sf::InputSoundFile sound;
    ASSERT_TRUE(sound.openFromFile(path));
    EXPECT_EQ(sound.getSampleRate(), headerField(data, 0));
    EXPECT_EQ(sound.getChannelCount(), headerField(data, 4));
    const std::uint64_t count = wholeFrameSamples(data);
    ASSERT_EQ(sound.getSampleCount(), count);
    if (extension == "ogg")
        return;  // lossy: the count and format are what can be checked
    Samples samples(count);
    ASSERT_EQ(sound.read(samples.data(), count), count);
    EXPECT_EQ(samples, samplesAfterHeader(data, count));
}

TEST(DamagedAudioDataFile, endsInADefinedOutcomeAndKeepsTheTargetOnFailure)
{
    const Bytes valid = audioDataFile(kSampleRate, kChannelCount, knownSamples(kFrames * kChannelCount));
    const std::vector<Mutation> mutations = allMutations(valid, damagedPositions(valid.size(), 8, 41));
    ScratchFolder folder;
    const std::string source = folder.path("source.dat");
    int converted = 0;
    for (const Mutation& mutation : mutations) {
        writeBytes(source, mutation.bytes);
        for (const std::string extension : {"wav", "flac", "ogg"}) {
            SCOPED_TRACE(mutation.name + ", to ." + extension);
            const std::string target = folder.path("target." + extension);
            writeBytes(target, kPreviousTarget);

            const AudioOutcome outcome = dataToAudioFile(source, target);

            // Checks follow the oracle's order: a short header before the format. FLAC and Ogg may
            // still refuse to write a valid format; either way the target check below applies.
            if (mutation.bytes.size() < 8)
                ASSERT_EQ(outcome, AudioOutcome::HeaderTooShort);
            else if (!audioFormatIsAccepted(mutation.bytes))
                ASSERT_EQ(outcome, AudioOutcome::FormatRefused);
            else if (extension == "wav")
                ASSERT_EQ(outcome, AudioOutcome::SoundWritten);  // the WAV writer takes every such rate
            else
                ASSERT_TRUE(outcome == AudioOutcome::SoundWritten || outcome == AudioOutcome::TargetNotWritable)
                    << ::testing::PrintToString(outcome);
            if (outcome == AudioOutcome::SoundWritten)
                ASSERT_NO_FATAL_FAILURE(expectSoundHolds(target, extension, mutation.bytes));
            else
                ASSERT_EQ(readBytes(target), kPreviousTarget);
            ASSERT_EQ(entriesOf(folder), (std::set<std::string>{"source.dat", "target." + extension}));
            std::filesystem::remove(std::filesystem::u8path(target));
            ++converted;
        }
    }
    RecordProperty("conversions", converted);
}

}  // namespace
