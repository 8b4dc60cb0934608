/*
 * Checks readPlaybackBlock, which fills a buffer with interleaved 16-bit samples for a span of
 * frames of a PlaybackSource. For WAV, FLAC and Ogg Vorbis, the blocks joined back together must
 * equal what decodedSound gives for the whole file. For audio data files only whole frames after
 * the header are read. A file that is missing, or no longer matches the source's kind, rate or
 * channel count, reads nothing.
 */
#include "playback/playback_blocks.hpp"

#include "audio_data_test_files.hpp"
#include "data_files.hpp"
#include "decoded_sound.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

constexpr unsigned kRate = 8000;
constexpr unsigned kChannels = 2;

// Every block of `blockFrames` from the start, read one call each, put back together.
Samples readInBlocks(const PlaybackSource& source, std::uint64_t blockFrames)
{
    Samples all;
    // The buffer holds blockFrames frames of channelCount samples each; for 997-frame stereo
    // blocks that is 1994 samples.
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockFrames * source.channelCount));
    // Each call starts where the last one ended, and a return of 0 ends the loop, so a source that
    // reads nothing gives an empty result.
    for (std::uint64_t frame = 0;;) {
        const std::uint64_t got = readPlaybackBlock(source, frame, blockFrames, block.data());
        if (got == 0)
            break;
        EXPECT_LE(got, blockFrames);
        // Only got frames are copied, because a short last block leaves the previous block's
        // samples past it in the buffer.
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got * source.channelCount));
        frame += got;
    }
    return all;
}

struct SoundCase {
    const char* name;
    const char* extension;
};

// Printed by its name, as GoogleTest names the case.
void PrintTo(const SoundCase& c, std::ostream* out)
{
    *out << c.name;
}

class SoundFileBlocks : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundFileBlocks, BlocksReadByReopeningAndSeekingMakeTheWholeSound)
{
    ScratchFolder folder;
    const std::string path = folder.path(std::string("sound.") + GetParam().extension);
    // 3 s plus 123 frames is 24123 frames, which neither 2000-frame nor 997-frame blocks divide,
    // so the last block of each size is short.
    const std::uint64_t frames = kRate * 3 + 123;
    const Samples samples = tone(static_cast<std::size_t>(frames), kChannels, kRate);
    // WAV is written by the test's own wavFile; the other formats go through writeSound, whose
    // failure stops the test.
    if (std::string(GetParam().extension) == "wav")
        writeBytes(path, wavFile(kRate, kChannels, static_cast<std::uint32_t>(samples.size()), samples));
    else
        ASSERT_TRUE(writeSound(path, kRate, kChannels, samples));
    const Samples whole = decodedSound(path);
    ASSERT_EQ(whole.size(), samples.size());
    const PlaybackSource source{path, PlaybackKind::SoundFile, kRate, kChannels, frames};
    // A quarter second, and a size that puts the seams anywhere in the coded frames.
    for (std::uint64_t blockFrames : {std::uint64_t{kRate / 4}, std::uint64_t{997}})
        EXPECT_EQ(readInBlocks(source, blockFrames), whole) << blockFrames << "-frame blocks";
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundFileBlocks,
                         ::testing::Values(SoundCase{"Wav", "wav"}, SoundCase{"Flac", "flac"},
                                           SoundCase{"OggVorbis", "ogg"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioDataBlocks, WholeFramesAfterTheHeaderLittleEndian)
{
    ScratchFolder folder;
    const Samples samples = knownSamples(kChannels * 1000);
    Bytes bytes = audioDataFile(kRate, kChannels, samples);
    bytes.insert(bytes.end(), {0x01, 0x02, 0x03});  // a lone sample and an odd byte: not played
    const std::string path = folder.path("known.data");
    writeBytes(path, bytes);
    const PlaybackSource source{path, PlaybackKind::AudioData, kRate, kChannels, 1000};
    // 300 does not divide 1000, so the last block is a short one of 100 frames; 1000-frame blocks
    // read everything in one call.
    EXPECT_EQ(readInBlocks(source, 300), samples);
    EXPECT_EQ(readInBlocks(source, 1000), samples);

    std::vector<std::int16_t> block(8);
    // Frame 999 is the last one: asking for 4 frames from it gives 1, its stereo samples 1998 and
    // 1999. From frame 1000 nothing is left.
    EXPECT_EQ(readPlaybackBlock(source, 999, 4, block.data()), 1u);
    EXPECT_EQ(block[0], samples[1998]);
    EXPECT_EQ(block[1], samples[1999]);
    EXPECT_EQ(readPlaybackBlock(source, 1000, 4, block.data()), 0u);
}

TEST(AudioDataBlocks, AFileThatNoLongerMatchesWhatWasPreviewedReadsNothing)
{
    ScratchFolder folder;
    const std::string path = folder.path("changed.data");
    const Samples samples = knownSamples(kChannels * 100);
    const PlaybackSource source{path, PlaybackKind::AudioData, kRate, kChannels, 100};
    std::vector<std::int16_t> block(200);

    // The source expects 8000 Hz stereo and 100 frames, and each rewrite below breaks one of
    // these.
    EXPECT_EQ(readPlaybackBlock(source, 0, 100, block.data()), 0u) << "a missing file";
    writeBytes(path, audioDataFile(kRate * 2, kChannels, samples));
    EXPECT_EQ(readPlaybackBlock(source, 0, 100, block.data()), 0u) << "another rate";
    writeBytes(path, audioDataFile(kRate, 1, samples));
    EXPECT_EQ(readPlaybackBlock(source, 0, 100, block.data()), 0u) << "another channel count";
    writeBytes(path, Bytes{0x40, 0x1f, 0, 0});
    EXPECT_EQ(readPlaybackBlock(source, 0, 100, block.data()), 0u) << "cut inside the header";
    writeBytes(path, audioDataFile(kRate, kChannels, Samples(samples.begin(), samples.begin() + 50)));
    // 50 samples make 25 stereo frames, so a 100-frame read gets 25 and a read starting at frame
    // 30 gets none.
    EXPECT_EQ(readPlaybackBlock(source, 0, 100, block.data()), 25u) << "cut short";
    EXPECT_EQ(readPlaybackBlock(source, 30, 10, block.data()), 0u) << "beyond the cut";
}

TEST(SoundFileBlocksChanged, AnotherFormatOrNoFileReadsNothing)
{
    ScratchFolder folder;
    const std::string path = folder.path("changed.wav");
    const Samples samples = knownSamples(kChannels * 100);
    const PlaybackSource source{path, PlaybackKind::SoundFile, kRate, kChannels, 100};
    std::vector<std::int16_t> block(200);
    // A missing file, a mono WAV where the source expects stereo, and bytes in no sound format
    // each read 0 frames.
    EXPECT_EQ(readPlaybackBlock(source, 0, 100, block.data()), 0u);
    writeBytes(path, wavFile(kRate, 1, static_cast<std::uint32_t>(samples.size()), samples));
    EXPECT_EQ(readPlaybackBlock(source, 0, 100, block.data()), 0u);
    writeBytes(path, Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
    EXPECT_EQ(readPlaybackBlock(source, 0, 100, block.data()), 0u);
}

}  // namespace
