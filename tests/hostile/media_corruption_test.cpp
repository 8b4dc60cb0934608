#include "hostile_files.hpp"
#include "image_fixtures.hpp"
#include "mutations.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/OutputSoundFile.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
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
    "qoi_rgba", "qoi_rgb", "webp_lossy_alpha", "webp_lossless_rgba", "webp_animated_offset",
    "tiff_rgba_tiff_lzw", "tiff_rgb_jpeg", "tiff_tiled_deflate", "tiff_palette", "tiff_orientation_6",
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

        if (outcome == ImageOutcome::DataWritten) {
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

// SFML's WAV reader divides by the sample size of a "fmt " chunk it has not met when "data" comes
// first (SIGFPE), so it is not asked about such a file, walked as it walks the chunks.
bool sfmlMeetsFormatFirst(const Bytes& bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return true;
    for (std::uint64_t position = 12; position + 8 <= bytes.size();) {
        if (std::memcmp(bytes.data() + position, "fmt ", 4) == 0)
            return true;
        if (std::memcmp(bytes.data() + position, "data", 4) == 0)
            return false;
        position += 8 + std::uint64_t{headerField(bytes, position + 4)};
    }
    return true;
}

// What SFML's reader decodes from the bytes, when it decodes all it announces.
std::optional<Bytes> sfmlDataFile(const std::string& source, const Bytes& bytes)
{
    if (!sfmlMeetsFormatFirst(bytes))
        return std::nullopt;
    sf::InputSoundFile decoded;
    if (!decoded.openFromFile(source))
        return std::nullopt;
    // In blocks, as the conversion reads: a damaged header may announce gigabytes its file does not
    // hold, and SFML's FLAC reader delivers a damaged stream differently in other block sizes.
    Samples samples;
    Samples block(65536 - 65536 % std::max(decoded.getChannelCount(), 1u));
    while (samples.size() < decoded.getSampleCount()) {
        const sf::Uint64 wanted = std::min<sf::Uint64>(block.size(), decoded.getSampleCount() - samples.size());
        const sf::Uint64 count = decoded.read(block.data(), wanted);
        if (count == 0)
            return std::nullopt;
        samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return audioDataFile(decoded.getSampleRate(), decoded.getChannelCount(), samples);
}

class DamagedSoundFile : public ::testing::TestWithParam<std::string> {};

// FLAC and Ogg Vorbis go through SFML's readers, so the data file holds what SFML decodes. WAV goes
// through ours, which also reads what SFML's refused (a cut file's whole samples, a chunk with its
// pad byte): where SFML's reader decodes the file, ours decodes the same; otherwise a data file
// holds no more samples than the damaged file has bytes.
TEST_P(DamagedSoundFile, endsInADefinedOutcomeAndWritesWhatSfmlDecodes)
{
    ScratchFolder folder;
    const Bytes valid = validSound(folder, GetParam());
    ASSERT_FALSE(valid.empty());
    const bool isWav = GetParam() == "wav";
    const std::string source = folder.path("source." + GetParam());
    const std::string target = folder.path("target.dat");
    const std::set<std::string> entries{"source." + GetParam(), "target.dat", "valid." + GetParam()};
    int encrypted = 0;
    int beyondSfml = 0;
    std::vector<Mutation> mutations = allMutations(valid, damagedPositions(valid.size(), kHeaderBytes, kPayloadStride));
    // The RIFF, "fmt " and "data" sizes of SFML's 44-byte header.
    if (isWav) {
        for (Mutation& huge : hugeSizeFields(valid, {4, 16, 40}))
            mutations.push_back(std::move(huge));
    }
    for (const Mutation& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        writeBytes(source, mutation.bytes);
        writeBytes(target, kPreviousTarget);

        const AudioOutcome outcome = audioFileToData(source, target);

        ASSERT_TRUE(outcome == AudioOutcome::DataWritten || outcome == AudioOutcome::SourceNotAudio ||
                    outcome == AudioOutcome::SourceCutShort || outcome == AudioOutcome::FormatRefused)
            << ::testing::PrintToString(outcome);
        const std::optional<Bytes> sfml = sfmlDataFile(source, mutation.bytes);
        if (outcome == AudioOutcome::DataWritten) {
            const Bytes written = readBytes(target);
            if (sfml) {
                ASSERT_EQ(written, *sfml);
            } else {
                ASSERT_TRUE(isWav) << "SFML does not decode what was converted";
                ASSERT_LE(written.size(), 8 + 2 * mutation.bytes.size());
                ++beyondSfml;
            }
            ++encrypted;
        } else {
            ASSERT_EQ(readBytes(target), kPreviousTarget);
            if (isWav && sfml) {
                // SFML took it; only a format the data file refuses may stop ours.
                ASSERT_EQ(outcome, AudioOutcome::FormatRefused);
            }
        }
        ASSERT_EQ(entriesOf(folder), entries);
    }
    RecordProperty("encrypted", encrypted);
    RecordProperty("beyondSfml", beyondSfml);
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedSoundFile, ::testing::Values("wav", "flac", "ogg"),
                         [](const auto& info) { return info.param; });

}  // namespace
