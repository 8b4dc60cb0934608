// The FLAC files Data to Audio writes, read back by libFLAC with its MD5 check (the flac tool's
// test mode), by sox and by ffmpeg: each must give exactly the data file's samples.

#include "audio_data_test_files.hpp"
#include "run_program_linux.hpp"

#include "datafiles/decode_split.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct Shape {
    const char* name;
    std::uint32_t sampleRate;
    std::uint32_t channelCount;
    std::size_t frames;
};

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.name;
}

// Samples as a recording has them: a tone under a spread of every value, so that both prediction
// and the residual coding are exercised.
Samples recordingLike(const Shape& shape)
{
    Samples samples = tone(shape.frames, shape.channelCount, shape.sampleRate);
    const Samples spread = knownSamples(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<sf::Int16>(samples[i] / 2 + spread[i] / 4);
    return samples;
}

// The samples a data file holds: the file without its 8-byte header.
Bytes payloadOf(const Bytes& dataFile)
{
    return Bytes(dataFile.begin() + 8, dataFile.end());
}

class WrittenFlac : public ::testing::TestWithParam<Shape> {};

TEST_P(WrittenFlac, decodesToTheDataFilesSamplesInEveryDecoder)
{
    const Shape& shape = GetParam();
    ScratchFolder folder;
    const Bytes data = audioDataFile(shape.sampleRate, shape.channelCount, recordingLike(shape));
    writeBytes(folder.path("in.dat"), data);
    // One encoder, and segments of whole blocks joined into one stream.
    for (const DecodeSplit& split : {DecodeSplit{1, 1}, DecodeSplit{3, 1}, DecodeSplit{7, 1}}) {
        SCOPED_TRACE(std::to_string(split.segments) + " segments");
        const std::string flac = folder.path("out.flac");
        ASSERT_EQ(dataToAudioFile(folder.path("in.dat"), flac, nullptr, split), AudioOutcome::SoundWritten);

        EXPECT_TRUE(runProgram({"flac", "-t", "-s", flac})) << "libFLAC's decoder or its MD5 check refused the file";
        ASSERT_TRUE(runProgram({"sox", "-D", flac, "-t", "raw", "-e", "signed", "-b", "16", folder.path("sox.raw")}));
        EXPECT_TRUE(readBytes(folder.path("sox.raw")) == payloadOf(data)) << "sox";
        ASSERT_TRUE(runProgram({"ffmpeg", "-v", "error", "-y", "-i", flac, "-f", "s16le", folder.path("ffmpeg.raw")}));
        EXPECT_TRUE(readBytes(folder.path("ffmpeg.raw")) == payloadOf(data)) << "ffmpeg";
        ASSERT_EQ(audioFileToData(flac, folder.path("back.dat"), nullptr, DecodeSplit{5, 1}), AudioOutcome::DataWritten);
        EXPECT_TRUE(readBytes(folder.path("back.dat")) == data) << "our own decoder, seeking by frame numbers";
        EXPECT_EQ(folderEntries(folder.path("")),
                  (std::set<std::string>{"in.dat", "out.flac", "sox.raw", "ffmpeg.raw", "back.dat"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WrittenFlac, ::testing::Values(
    Shape{"stereo_cd_rate_many_blocks", 44100, 2, 300000},
    Shape{"mono_8_khz", 8000, 1, 20001},
    Shape{"six_channels_48_khz", 48000, 6, 12345},
    Shape{"eight_channels_96_khz", 96000, 8, 5000},
    Shape{"one_frame", 44100, 2, 1},
    Shape{"a_block_and_one_frame", 44100, 2, 4097}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
