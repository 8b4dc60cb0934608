#include "hostile_files.hpp"
#include "mutations.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Every header byte of these formats, and a sample of the payload behind it.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kPayloadStride = 29;

// A BMP cut short still decodes, its missing rows filled in: a damaged size field turns a
// 250-byte file into an image of hundreds of megabytes, a legitimate conversion that only costs
// time. Damages declaring more pixels than this are counted rather than converted. A PNG's rows
// come from its compressed stream, which ends, so every damaged PNG is converted.
constexpr std::uint64_t kPixelBudget = std::uint64_t{1} << 22;

std::uint64_t bmpDeclaredPixels(const Bytes& bmp)
{
    const auto field = [&](std::size_t offset) -> std::uint64_t {
        const auto value = static_cast<std::int32_t>(headerField(bmp, offset));
        return value < 0 ? -static_cast<std::int64_t>(value) : value;
    };
    return field(18) * field(22);
}

struct ImageFormat {
    const char* extension;
    std::uint64_t (*declaredPixels)(const Bytes&);  // null when every damage is cheap
};

void PrintTo(const ImageFormat& format, std::ostream* out)
{
    *out << format.extension;
}

Bytes validImage(const ScratchFolder& folder, const std::string& extension)
{
    sf::Image image;
    const Bytes pixels = knownPixels(9 * 7);
    image.create(9, 7, pixels.data());
    const std::string path = folder.path("valid." + extension);
    EXPECT_TRUE(image.saveToFile(path));
    return readBytes(path);
}

class DamagedImageFile : public ::testing::TestWithParam<ImageFormat> {};

TEST_P(DamagedImageFile, endsInADefinedOutcomeAndWritesWhatSfmlDecodes)
{
    ScratchFolder folder;
    const Bytes valid = validImage(folder, GetParam().extension);
    ASSERT_FALSE(valid.empty());
    const std::string source = folder.path(std::string("source.") + GetParam().extension);
    const std::string target = folder.path("target.dat");
    const std::set<std::string> entries{"source." + std::string(GetParam().extension), "target.dat",
                                        "valid." + std::string(GetParam().extension)};
    int encrypted = 0;
    int beyondBudget = 0;
    for (const Mutation& mutation : allMutations(valid, damagedPositions(valid.size(), kHeaderBytes, kPayloadStride))) {
        if (GetParam().declaredPixels && GetParam().declaredPixels(mutation.bytes) > kPixelBudget) {
            ++beyondBudget;
            continue;
        }
        SCOPED_TRACE(mutation.name);
        writeBytes(source, mutation.bytes);
        writeBytes(target, kPreviousTarget);

        const ImageOutcome outcome = imageFileToData(source, target);

        // SFML decodes some damaged BMP files differently from memory than from a file.
        sf::Image decoded;
        if (decoded.loadFromFile(source)) {
            ASSERT_EQ(outcome, ImageOutcome::Encrypted);
            const sf::Vector2u size = decoded.getSize();
            const Bytes pixels(decoded.getPixelsPtr(), decoded.getPixelsPtr() + std::size_t{size.x} * size.y * 4);
            ASSERT_EQ(readBytes(target), imageDataFile(size.x, size.y, pixels));
            ++encrypted;
        } else {
            ASSERT_EQ(outcome, ImageOutcome::SourceNotImage);
            ASSERT_EQ(readBytes(target), kPreviousTarget);
        }
        ASSERT_EQ(entriesOf(folder), entries);
    }
    RecordProperty("encrypted", encrypted);
    RecordProperty("beyondBudget", beyondBudget);
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedImageFile,
                         ::testing::Values(ImageFormat{"png", nullptr}, ImageFormat{"bmp", bmpDeclaredPixels}),
                         [](const auto& info) { return std::string(info.param.extension); });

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
