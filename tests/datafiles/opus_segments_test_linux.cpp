// Audio to Data from Ogg Opus in segments decoded at once: for files made by opusenc and ffmpeg,
// every cut of the file gives samples within a step of one decoder from the start, the same bytes
// whatever the number of segments decoded at once, and damaged files end as the sequential decode
// ends them.

#include "audio_data_test_files.hpp"

#include "decoded_in_segments.hpp"
#include "datafiles/opus_to_data.hpp"
#include "run_program_linux.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeaderBytes = 8;
// The furthest a segment's sample may lie from one sequential decode's, in steps.
constexpr int kSegmentBound = 1;

struct MadeOpus {
    const char* name;
    const char* wavOptions;                 // sox's rate and channels of the WAV it makes first
    std::vector<std::string> encode;        // the program and its options; the WAV and target follow
    bool keptAtEveryCut = true;             // whether the decoder settles within the pre-roll at every
                                            // cut tried, so the segments stand; where it does not, the
                                            // file is decoded from the start
};

void PrintTo(const MadeOpus& file, std::ostream* out)
{
    *out << file.name;
}

// Noise under a sweep, as sox makes it from a fixed seed: sound that keeps the decoder's state busy.
bool makeOpus(const MadeOpus& file, const ScratchFolder& folder, const std::string& opus)
{
    const std::string wav = folder.path("in.wav");
    std::vector<std::string> sox = {"sox", "-R", "-D", "-n"};
    for (std::string options = file.wavOptions; !options.empty();) {
        const std::size_t space = options.find(' ');
        sox.push_back(options.substr(0, space));
        options = space == std::string::npos ? "" : options.substr(space + 1);
    }
    sox.insert(sox.end(), {wav, "synth", "4", "pinknoise", "vol", "0.4", "synth", "4", "sine", "mix", "220-880"});
    if (!runProgram(sox))
        return false;
    std::vector<std::string> make = file.encode;
    if (make.front() == "ffmpeg")
        make.insert(make.begin() + 1, {"-v", "error", "-y", "-i", wav});
    else
        make.push_back(wav);
    make.push_back(opus);
    return runProgram(make);
}

// One segment as long as any file: the sound reader alone, from the start.
const DecodeSplit kSequential{1, 1, UINT64_MAX};

DecodeSplit cutInto(std::uint64_t segments, std::uint64_t frames, unsigned atOnce)
{
    return {atOnce, 1, (frames + segments - 1) / segments};
}

int largestDifference(const Bytes& a, const Bytes& b)
{
    int largest = 0;
    for (std::size_t i = kHeaderBytes; i + 1 < std::min(a.size(), b.size()); i += 2) {
        const int first = static_cast<std::int16_t>(a[i] | a[i + 1] << 8);
        const int second = static_cast<std::int16_t>(b[i] | b[i + 1] << 8);
        largest = std::max(largest, std::abs(first - second));
    }
    return largest;
}

class MadeOpusFile : public ::testing::TestWithParam<MadeOpus> {};

TEST_P(MadeOpusFile, decodesInSegmentsWithinAStepOfTheSequentialSamples)
{
    ScratchFolder folder;
    const std::string opus = folder.path("in.opus");
    ASSERT_TRUE(makeOpus(GetParam(), folder, opus));
    const Decoded sequential = toData(folder, opus, kSequential);
    ASSERT_EQ(sequential.outcome, AudioOutcome::DataWritten);
    const std::uint32_t channels = sequential.data[4];
    const std::uint64_t frames = (sequential.data.size() - kHeaderBytes) / 2 / channels;

    for (const std::uint64_t segments : {1, 2, 3, 7}) {
        SCOPED_TRACE(std::to_string(segments) + " segments");
        const DecodeSplit split = cutInto(segments, frames, 4);
        ASSERT_EQ(opusSegmentCount(frames, split.fixedSegmentFrames), segments);
        const Decoded segmented = toData(folder, opus, split);
        ASSERT_EQ(segmented.outcome, AudioOutcome::DataWritten);
        ASSERT_EQ(segmented.data.size(), sequential.data.size());
        EXPECT_TRUE(std::equal(sequential.data.begin(), sequential.data.begin() + kHeaderBytes, segmented.data.begin()));
        EXPECT_LE(largestDifference(segmented.data, sequential.data), kSegmentBound);
        if (segments == 1) {
            EXPECT_TRUE(segmented.data == sequential.data) << "one segment is the sequential decode";
        } else if (GetParam().keptAtEveryCut) {
            EXPECT_FALSE(segmented.data == sequential.data) << "the segments were not decoded apart";
        }
    }
}

TEST_P(MadeOpusFile, givesTheSameBytesWhateverTheNumberDecodedAtOnce)
{
    ScratchFolder folder;
    const std::string opus = folder.path("in.opus");
    ASSERT_TRUE(makeOpus(GetParam(), folder, opus));
    const Decoded sequential = toData(folder, opus, kSequential);
    ASSERT_EQ(sequential.outcome, AudioOutcome::DataWritten);
    const std::uint64_t frames = (sequential.data.size() - kHeaderBytes) / 2 / sequential.data[4];

    const Decoded oneAtOnce = toData(folder, opus, cutInto(7, frames, 1));
    ASSERT_EQ(oneAtOnce.outcome, AudioOutcome::DataWritten);
    if (GetParam().keptAtEveryCut) {
        EXPECT_FALSE(oneAtOnce.data == sequential.data) << "the segments were not decoded apart";
    }
    for (const unsigned atOnce : {2u, 8u}) {
        const Decoded decoded = toData(folder, opus, cutInto(7, frames, atOnce));
        EXPECT_EQ(decoded.outcome, AudioOutcome::DataWritten) << atOnce << " at once";
        EXPECT_TRUE(decoded.data == oneAtOnce.data) << atOnce << " at once";
    }
}

INSTANTIATE_TEST_SUITE_P(Makers, MadeOpusFile, ::testing::Values(
    MadeOpus{"opusenc_stereo_44k", "-r 44100 -c 2 -b 16", {"opusenc", "--quiet"}},
    MadeOpus{"ffmpeg_stereo_128k", "-r 48000 -c 2 -b 16", {"ffmpeg", "-c:a", "libopus", "-b:a", "128k"}},
    MadeOpus{"opusenc_mono_16k_speech_rate", "-r 16000 -c 1 -b 16", {"opusenc", "--quiet", "--bitrate", "12"}, false},
    MadeOpus{"ffmpeg_5_1", "-r 48000 -c 6 -b 16", {"ffmpeg", "-c:a", "libopus", "-b:a", "256k"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged files: whatever the cut, they end as one decoder from the start ends them.
struct DamagedOpus {
    const char* name;
    void (*damage)(Bytes& file);
};

void PrintTo(const DamagedOpus& damaged, std::ostream* out)
{
    *out << damaged.name;
}

// Where the Ogg page nearest the middle of the file starts.
std::size_t middlePage(const Bytes& file)
{
    const unsigned char capture[] = {'O', 'g', 'g', 'S'};
    return static_cast<std::size_t>(
        std::search(file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2), file.end(), capture, capture + 4) -
        file.begin());
}

const DamagedOpus kDamages[] = {
    {"cut_in_a_page", [](Bytes& file) { file.resize(file.size() * 2 / 3); }},
    {"cut_between_pages", [](Bytes& file) { file.resize(middlePage(file)); }},
    {"bad_page_in_the_middle", [](Bytes& file) {
         for (std::size_t i = middlePage(file) + 40; i < middlePage(file) + 72; ++i)
             file[i] ^= 0x33;
     }},
    {"bytes_after_the_stream", [](Bytes& file) { file.insert(file.end(), 3000, 0x5a); }},
};

class DamagedOpusFile : public ::testing::TestWithParam<DamagedOpus> {};

TEST_P(DamagedOpusFile, endsAsTheSequentialDecodeDoes)
{
    ScratchFolder folder;
    const std::string opus = folder.path("in.opus");
    ASSERT_TRUE(makeOpus(MadeOpus{"", "-r 48000 -c 2 -b 16", {"opusenc", "--quiet"}}, folder, opus));
    Bytes file = readBytes(opus);
    GetParam().damage(file);
    writeBytes(opus, file);

    const Decoded sequential = toData(folder, opus, kSequential);
    for (const std::uint64_t segments : {3, 7}) {
        const Decoded segmented = toData(folder, opus, cutInto(segments, 48000 * 4, 4));
        EXPECT_EQ(segmented.outcome, sequential.outcome) << segments << " segments";
        EXPECT_TRUE(segmented.data == sequential.data) << segments << " segments";
    }
    std::set<std::string> left{"in.wav", "in.opus"};
    if (sequential.outcome == AudioOutcome::DataWritten)
        left.insert("out.dat");
    EXPECT_EQ(folderEntries(folder.path("")), left);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedOpusFile, ::testing::ValuesIn(kDamages),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentedOpus, reportsProgressOverAllSegmentsAndLeavesNothingOnCancel)
{
    ScratchFolder folder;
    const std::string opus = folder.path("in.opus");
    ASSERT_TRUE(makeOpus(MadeOpus{"", "-r 48000 -c 2 -b 16", {"opusenc", "--quiet"}}, folder, opus));
    const DecodeSplit split = cutInto(7, 48000 * 4, 3);

    ConversionProgress progress;
    ASSERT_EQ(audioFileToData(opus, folder.path("out.dat"), &progress, split), AudioOutcome::DataWritten);
    EXPECT_EQ(progress.total.load(), (readBytes(folder.path("out.dat")).size() - kHeaderBytes) / 2);
    EXPECT_EQ(progress.done.load(), progress.total.load());

    ConversionProgress cancelled;
    cancelled.cancelRequested = true;
    EXPECT_EQ(audioFileToData(opus, folder.path("cancelled.dat"), &cancelled, split), AudioOutcome::Cancelled);
    EXPECT_EQ(folderEntries(folder.path("")), (std::set<std::string>{"in.wav", "in.opus", "out.dat"}));
}

}  // namespace
