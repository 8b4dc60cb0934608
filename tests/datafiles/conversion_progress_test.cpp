// Every conversion reports its progress and stops on request without touching the target.

#include "data_files.hpp"
#include "image_samples.hpp"
#include "scratch_folder.hpp"

#include "datafiles/audio_data.hpp"
#include "datafiles/image_data.hpp"
#include "datafiles/outcome_text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each case pairs a source maker with one typed conversion, adapted by runner to a shared
// signature, and with the unit count it should report. ReportsEveryUnitDone checks that a full run
// ends with total and done both at that count. CancelledBeforeTheFirstBlockLeavesTheTargetAsItWas
// sets cancelRequested before starting and checks that the old target bytes and the folder listing
// are unchanged. Each test builds its source in its own ScratchFolder. The image cases expect 300,
// the number passed to patternImage, and the audio cases 200000, the sample count given to
// knownSamples.
struct ProgressCase {
    const char* name;
    const char* targetName;
    // Makes a source in the folder, returns its path.
    std::function<std::string(const ScratchFolder&)> makeSource;
    // Runs the conversion, returns whether it succeeded and whether it was cancelled.
    std::function<std::pair<bool, bool>(const std::string&, const std::string&, ConversionProgress*)> run;
    std::uint64_t expectedTotal;
};

void PrintTo(const ProgressCase& progress, std::ostream* out)
{
    *out << progress.name << " (to " << progress.targetName << ")";
}

// Outcome must be named explicitly while Convert is deduced; the result is success as succeeded()
// judges it, plus an exact match with Outcome::Cancelled.
template <typename Outcome, typename Convert>
std::function<std::pair<bool, bool>(const std::string&, const std::string&, ConversionProgress*)> runner(
    Convert convert)
{
    // convert is captured by value, so the lambda stays usable inside the static kCases array
    // after runner returns.
    return [convert](const std::string& source, const std::string& target, ConversionProgress* progress) {
        const Outcome outcome = convert(source, target, progress);
        return std::make_pair(succeeded(outcome), outcome == Outcome::Cancelled);
    };
}

std::string imageSource(const ScratchFolder& folder)
{
    const std::string path = folder.path("source.png");
    saveImage(patternImage(7, 300), path);
    return path;
}

std::string imageDataSource(const ScratchFolder& folder)
{
    const std::string path = folder.path("source.dat");
    writeBytes(path, dataFileOf(patternImage(7, 300)));
    return path;
}

std::string audioDataSource(const ScratchFolder& folder)
{
    const std::string path = folder.path("source.dat");
    writeBytes(path, audioDataFile(44100, 2, knownSamples(200000)));
    return path;
}

// The WAV is made by running Data to Audio on a data file, so the AudioToData case depends on that
// conversion working. EXPECT is used because ASSERT cannot be used in a function that returns a
// value.
std::string audioSource(const ScratchFolder& folder)
{
    const std::string data = audioDataSource(folder);
    const std::string path = folder.path("source.wav");
    EXPECT_EQ(dataToAudioFile(data, path), AudioOutcome::SoundWritten);
    return path;
}

const ProgressCase kCases[] = {
    {"ImageToData", "out.dat", imageSource, runner<ImageOutcome>(imageFileToData), 300},
    {"DataToImage", "out.png", imageDataSource, runner<ImageOutcome>(dataToImageFile), 300},
    {"AudioToData", "out.dat", audioSource, runner<AudioOutcome>(audioFileToData), 200000},
    {"DataToAudio", "out.wav", audioDataSource, runner<AudioOutcome>(dataToAudioFile), 200000},
};

class ConversionProgressTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(ConversionProgressTest, ReportsEveryUnitDone)
{
    ScratchFolder folder;
    const std::string source = GetParam().makeSource(folder);
    ConversionProgress progress;
    const auto [ok, cancelled] = GetParam().run(source, folder.path(GetParam().targetName), &progress);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(cancelled);
    // total and done are read with load(), so they are atomic counters, and a finished run must
    // have raised done all the way to total.
    EXPECT_EQ(progress.total.load(), GetParam().expectedTotal);
    EXPECT_EQ(progress.done.load(), GetParam().expectedTotal);
}

TEST_P(ConversionProgressTest, CancelledBeforeTheFirstBlockLeavesTheTargetAsItWas)
{
    ScratchFolder folder;
    const std::string source = GetParam().makeSource(folder);
    const std::string target = folder.path(GetParam().targetName);
    // Known old content gives the test a way to detect whether the target was truncated or
    // replaced.
    writeBytes(target, kPreviousTarget);
    // The listing is taken before the run so that any temporary file left behind appears as an
    // extra entry.
    const std::set<std::string> before = entriesOf(folder);

    ConversionProgress progress;
    // Cancellation is requested before the call, so the conversion must stop before it writes its
    // first block.
    progress.cancelRequested = true;
    const auto [ok, cancelled] = GetParam().run(source, target, &progress);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(readBytes(target), kPreviousTarget);
    EXPECT_EQ(entriesOf(folder), before);
}

// Test names come from each case's name field, so those names must be unique and valid as
// identifiers.
INSTANTIATE_TEST_SUITE_P(AllFour, ConversionProgressTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
