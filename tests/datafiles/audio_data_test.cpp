/*
 * Checks the audio conversions from the outside: sound files to data files and back, with helpers
 * that write and read sounds and build the expected data files. Lossless formats must give the
 * exact bytes both ways; Ogg Vorbis keeps the rate and channel count exactly and the length within
 * one percent. Failure cases lay out a source and a target, run one conversion, and check its
 * outcome, that it wrote nothing and that an existing target kept its bytes. Further tests cover
 * rate limits, trailing partial frames, UTF-8 names, converting a file onto itself and the
 * window's conversion forms.
 */
#include "audio_data_test_files.hpp"

#include "datafiles/audio_data.hpp"
#include "app/window_conversions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// One lossless conversion case; frames counts groups of one sample per channel, so the file holds
// frames x channelCount samples.
struct SoundCase {
    const char* name;
    const char* extension;
    unsigned sampleRate;
    unsigned channelCount;
    std::size_t frames;
};

void PrintTo(const SoundCase& sound, std::ostream* out)
{
    *out << sound.name << ": ." << sound.extension << ", " << sound.sampleRate << " Hz, " << sound.channelCount
         << " channels, " << sound.frames << " frames";
}

class AudioToDataLayout : public ::testing::TestWithParam<SoundCase> {};

// Writes a sound with the test helper, converts it, and expects the 8-byte header plus 2 bytes a
// sample: stereo 300 frames is 600 samples, 1208 bytes.
TEST_P(AudioToDataLayout, writesRateChannelsAndEverySampleLittleEndian)
{
    const SoundCase& sound = GetParam();
    ScratchFolder folder;
    const std::string source = folder.path(std::string("source.") + sound.extension);
    const Samples samples = knownSamples(sound.frames * sound.channelCount);
    ASSERT_TRUE(writeSound(source, sound.sampleRate, sound.channelCount, samples));

    EXPECT_EQ(audioFileToData(source, folder.path("out.dat")), AudioOutcome::DataWritten);

    const Bytes written = readBytes(folder.path("out.dat"));
    // Size first, for a short failure message before the byte comparison.
    EXPECT_EQ(written.size(), 8 + 2 * samples.size());
    EXPECT_EQ(written, audioDataFile(sound.sampleRate, sound.channelCount, samples));
    // Only the source and the data file remain: no temporary file is left behind.
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{std::string("source.") + sound.extension, "out.dat"}));
}

// The last two cases span several 64 Ki-sample blocks; for seven channels a block is trimmed to whole frames.
INSTANTIATE_TEST_SUITE_P(Lossless, AudioToDataLayout,
                         ::testing::Values(SoundCase{"mono_wav", "wav", 22050, 1, 300},
                                           SoundCase{"stereo_wav", "wav", 44100, 2, 300},
                                           SoundCase{"quad_wav", "wav", 32000, 4, 100},
                                           SoundCase{"six_channel_wav", "wav", 48000, 6, 100},
                                           SoundCase{"seven_channel_wav", "wav", 8000, 7, 100},
                                           SoundCase{"eight_channel_wav", "wav", 96000, 8, 100},
                                           SoundCase{"stereo_flac", "flac", 44100, 2, 300},
                                           SoundCase{"six_channel_flac", "flac", 48000, 6, 100},
                                           SoundCase{"stereo_wav_in_blocks", "wav", 44100, 2, 40000},
                                           SoundCase{"seven_channel_flac_in_blocks", "flac", 44100, 7, 20000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The decoder's samples are kept as they are; only the way back drops the incomplete frame.
TEST(AudioToData, keepsAnIncompleteLastFrame)
{
    ScratchFolder folder;
    // 601 samples in stereo are 300 frames and half of another.
    const Samples samples = knownSamples(601);
    writeBytes(folder.path("in.wav"), wavFile(44100, 2, 601, samples));

    EXPECT_EQ(audioFileToData(folder.path("in.wav"), folder.path("out.dat")), AudioOutcome::DataWritten);

    EXPECT_EQ(readBytes(folder.path("out.dat")), audioDataFile(44100, 2, samples));
}

// A file cut short, or one whose length field was never filled in, gives the samples it holds.
TEST(AudioToData, takesTheSamplesAWavHoldsWhenItAnnouncesMore)
{
    ScratchFolder folder;
    const Samples samples = knownSamples(600);
    // The header announces 100000 samples, but only 600 follow; the data file holds those 600.
    writeBytes(folder.path("in.wav"), wavFile(44100, 2, 100000, samples));

    EXPECT_EQ(audioFileToData(folder.path("in.wav"), folder.path("out.dat")), AudioOutcome::DataWritten);

    EXPECT_EQ(readBytes(folder.path("out.dat")), audioDataFile(44100, 2, samples));
}

// One WAV the program's own writer must write exactly as SFML's does.
struct WavWriterCase {
    const char* name;
    std::uint32_t sampleRate;
    unsigned channelCount;
    std::size_t frames;
};

void PrintTo(const WavWriterCase& wav, std::ostream* out)
{
    *out << wav.name << ": " << wav.sampleRate << " Hz, " << wav.channelCount << " channels, " << wav.frames
         << " frames";
}

class WavWriter : public ::testing::TestWithParam<WavWriterCase> {};

// Data to Audio writes WAV files with a writer of its own: the bytes are those SFML's writer makes.
TEST_P(WavWriter, writesTheBytesSfmlWrites)
{
    const WavWriterCase& sound = GetParam();
    ScratchFolder folder;
    const Samples samples = knownSamples(sound.frames * sound.channelCount);
    writeBytes(folder.path("in.dat"), audioDataFile(sound.sampleRate, sound.channelCount, samples));
    ASSERT_TRUE(writeSound(folder.path("sfml.wav"), sound.sampleRate, sound.channelCount, samples));

    EXPECT_EQ(dataToAudioFile(folder.path("in.dat"), folder.path("ours.wav")), AudioOutcome::SoundWritten);

    const Bytes ours = readBytes(folder.path("ours.wav"));
    // A 44-byte WAV header plus 2 bytes a sample.
    EXPECT_EQ(ours.size(), 44 + 2 * samples.size());
    EXPECT_EQ(ours, readBytes(folder.path("sfml.wav")));
}

INSTANTIATE_TEST_SUITE_P(Formats, WavWriter,
                         ::testing::Values(WavWriterCase{"one_sample", 8000, 1, 1},
                                           WavWriterCase{"stereo", 44100, 2, 300},
                                           WavWriterCase{"seven_channels_in_blocks", 48000, 7, 30000},
                                           WavWriterCase{"eight_channels", 96000, 8, 100},
                                           WavWriterCase{"stereo_in_blocks", 44100, 2, 100000},
                                           WavWriterCase{"largest_mono_rate", 0x7FFFFFFF, 1, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

class DataToAudioRoundTrip : public ::testing::TestWithParam<SoundCase> {};

// Data to sound and back: the sound must hold the very samples, and converting it back must give
// the same data file.
TEST_P(DataToAudioRoundTrip, soundFileHoldsTheSamplesAndConvertsBackToTheSameBytes)
{
    const SoundCase& sound = GetParam();
    ScratchFolder folder;
    const Samples samples = knownSamples(sound.frames * sound.channelCount);
    const Bytes data = audioDataFile(sound.sampleRate, sound.channelCount, samples);
    writeBytes(folder.path("in.dat"), data);
    const std::string target = folder.path(std::string("out.") + sound.extension);
    // The target exists beforehand, so the conversion has to replace it.
    writeBytes(target, kPreviousTarget);

    EXPECT_EQ(dataToAudioWithin(folder.path("in.dat"), target), AudioOutcome::SoundWritten);

    const Sound written = readSound(target);
    ASSERT_TRUE(written.opened);
    EXPECT_EQ(written.sampleRate, sound.sampleRate);
    EXPECT_EQ(written.channelCount, sound.channelCount);
    EXPECT_EQ(written.samples, samples);

    // Converting back must give the original data file byte for byte.
    EXPECT_EQ(audioFileToData(target, folder.path("again.dat")), AudioOutcome::DataWritten);
    EXPECT_EQ(readBytes(folder.path("again.dat")), data);
    EXPECT_EQ(entriesOf(folder),
              (std::set<std::string>{"in.dat", std::string("out.") + sound.extension, "again.dat"}));
}

INSTANTIATE_TEST_SUITE_P(Lossless, DataToAudioRoundTrip,
                         ::testing::Values(SoundCase{"mono_wav", "wav", 22050, 1, 300},
                                           SoundCase{"stereo_wav", "wav", 44100, 2, 300},
                                           SoundCase{"six_channel_wav", "wav", 48000, 6, 100},
                                           SoundCase{"upper_case_extension", "WAV", 44100, 2, 300},
                                           SoundCase{"mono_flac", "flac", 16000, 1, 300},
                                           SoundCase{"stereo_flac", "flac", 44100, 2, 300},
                                           SoundCase{"six_channel_flac", "flac", 48000, 6, 100},
                                           SoundCase{"eight_channel_flac", "flac", 96000, 8, 100},
                                           SoundCase{"stereo_wav_in_blocks", "wav", 44100, 2, 40000},
                                           SoundCase{"seven_channel_flac_in_blocks", "flac", 44100, 7, 20000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Vorbis is lossy: the rate and channel count are exact, the length and the tone nearly so.
class OggVorbis : public ::testing::TestWithParam<unsigned> {};

TEST_P(OggVorbis, dataToOggKeepsRateChannelsLengthAndTone)
{
    const unsigned channelCount = GetParam();
    ScratchFolder folder;
    // The tone and the mean difference are compared loosely, since Vorbis changes the samples.
    const Samples samples = tone(8000, channelCount, 44100);
    writeBytes(folder.path("in.dat"), audioDataFile(44100, channelCount, samples));

    EXPECT_EQ(dataToAudioWithin(folder.path("in.dat"), folder.path("out.ogg")), AudioOutcome::SoundWritten);

    const Sound written = readSound(folder.path("out.ogg"));
    ASSERT_TRUE(written.opened);
    EXPECT_EQ(written.sampleRate, 44100u);
    EXPECT_EQ(written.channelCount, channelCount);
    // The decoded length may differ from the original by up to one percent.
    ASSERT_NEAR(static_cast<double>(written.samples.size()), static_cast<double>(samples.size()),
                samples.size() / 100.0);
    EXPECT_LT(meanDifference(samples, written.samples), 300.0);
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in.dat", "out.ogg"}));
}

// The data file must hold exactly what the decoder gives, not the tone that went in.
TEST_P(OggVorbis, oggToDataHoldsWhatTheDecoderDelivers)
{
    const unsigned channelCount = GetParam();
    ScratchFolder folder;
    const Samples samples = tone(8000, channelCount, 32000);
    ASSERT_TRUE(writeSound(folder.path("in.ogg"), 32000, channelCount, samples));
    const Sound decoded = readSound(folder.path("in.ogg"));
    ASSERT_NEAR(static_cast<double>(decoded.samples.size()), static_cast<double>(samples.size()),
                samples.size() / 100.0);

    EXPECT_EQ(audioFileToData(folder.path("in.ogg"), folder.path("out.dat")), AudioOutcome::DataWritten);

    // Expected bytes are built from the decoded samples, so this comparison is exact.
    EXPECT_EQ(readBytes(folder.path("out.dat")), audioDataFile(32000, channelCount, decoded.samples));
    EXPECT_LT(meanDifference(samples, decoded.samples), 300.0);
}

// Not six channels: Vorbis takes the sixth of six as the low-frequency channel and codes it coarsely.
INSTANTIATE_TEST_SUITE_P(Channels, OggVorbis, ::testing::Values(1u, 2u, 4u, 8u),
                         [](const auto& info) { return std::to_string(info.param) + "_channels"; });

// Data beyond the last whole frame: extraSamples more samples, and oddByte a lone byte after them.
struct TrailingCase {
    const char* name;
    const char* extension;
    unsigned channelCount;
    std::size_t extraSamples;  // beyond the whole frames
    bool oddByte;
};

void PrintTo(const TrailingCase& trailing, std::ostream* out)
{
    *out << trailing.name << ": ." << trailing.extension << ", " << trailing.channelCount << " channels, "
         << trailing.extraSamples << " samples past the last frame" << (trailing.oddByte ? " and an odd byte" : "");
}

class DataToAudioTrailing : public ::testing::TestWithParam<TrailingCase> {};

// SFML's writers mishandle a partial frame (its FLAC writer loops forever), so it is dropped.
TEST_P(DataToAudioTrailing, writesOnlyTheWholeFrames)
{
    const TrailingCase& trailing = GetParam();
    ScratchFolder folder;
    // 500 frames of every channel.
    const std::size_t wholeSamples = 500 * trailing.channelCount;
    const Samples samples = tone(500, trailing.channelCount, 44100);
    Samples stored = samples;
    // Pads past the whole frames with 0x7777: six channels and five extra give 3000 + 5 = 3005
    // samples.
    stored.resize(wholeSamples + trailing.extraSamples, 0x7777);
    Bytes data = audioDataFile(44100, trailing.channelCount, stored);
    if (trailing.oddByte)
        data.push_back(0x55);
    writeBytes(folder.path("in.dat"), data);
    const std::string target = folder.path(std::string("out.") + trailing.extension);

    EXPECT_EQ(dataToAudioWithin(folder.path("in.dat"), target), AudioOutcome::SoundWritten);

    const Sound written = readSound(target);
    ASSERT_TRUE(written.opened);
    EXPECT_EQ(written.channelCount, trailing.channelCount);
    // Ogg's length is compared loosely, WAV and FLAC must hold exactly the whole frames.
    if (std::string(trailing.extension) == "ogg") {
        EXPECT_NEAR(static_cast<double>(written.samples.size()), static_cast<double>(wholeSamples),
                    wholeSamples / 100.0);
    } else {
        EXPECT_EQ(written.samples, samples);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DataToAudioTrailing,
                         ::testing::Values(TrailingCase{"wav_odd_byte", "wav", 2, 0, true},
                                           TrailingCase{"flac_odd_byte", "flac", 1, 0, true},
                                           TrailingCase{"wav_stereo_half_frame", "wav", 2, 1, false},
                                           TrailingCase{"flac_stereo_half_frame", "flac", 2, 1, false},
                                           TrailingCase{"ogg_stereo_half_frame", "ogg", 2, 1, false},
                                           TrailingCase{"wav_six_channels_five_extra", "wav", 6, 5, true},
                                           TrailingCase{"flac_six_channels_five_extra", "flac", 6, 5, true},
                                           TrailingCase{"ogg_six_channels_five_extra", "ogg", 6, 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Missing is a path with nothing there; Folder a directory at the source path; File the case's
// bytes.
enum class SourceKind { Missing, Folder, File };
// InMissingFolder puts the target inside a folder that is never created.
enum class TargetKind { ExistingFile, Folder, InMissingFolder };

// One conversion that must fail: the source and target to lay out and the outcome expected.
struct FailureCase {
    std::string name;
    SourceKind sourceKind;
    Bytes source;
    std::string targetName;
    TargetKind targetKind;
    AudioOutcome expected;
};

void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.name << " (to " << failure.targetName << ")";
}

// Lays out the source and the target a failure case asks for and runs the conversion on them; a
// failure writes nothing and leaves an existing target byte for byte as it was.
template <typename Conversion>
void expectFailureLeavesNoTrace(const FailureCase& failure, const std::string& sourceName, Conversion convert)
{
    ScratchFolder folder;
    const std::string source = folder.path(sourceName);
    std::set<std::string> expectedNames;
    // expectedNames collects what must be in the folder afterwards: the source if one was made,
    // the target if it existed before.
    if (failure.sourceKind == SourceKind::Folder)
        std::filesystem::create_directory(std::filesystem::u8path(source));
    if (failure.sourceKind == SourceKind::File)
        writeBytes(source, failure.source);
    if (failure.sourceKind != SourceKind::Missing)
        expectedNames.insert(sourceName);

    std::string target = folder.path(failure.targetName);
    if (failure.targetKind == TargetKind::ExistingFile) {
        writeBytes(target, kPreviousTarget);
        expectedNames.insert(failure.targetName);
    }
    if (failure.targetKind == TargetKind::Folder) {
        std::filesystem::create_directory(std::filesystem::u8path(target));
        expectedNames.insert(failure.targetName);
    }
    if (failure.targetKind == TargetKind::InMissingFolder)
        target = folder.path("missing/" + failure.targetName);

    EXPECT_EQ(convert(source, target), failure.expected);

    // Exactly the names laid out: no partial output and no temporary file.
    EXPECT_EQ(entriesOf(folder), expectedNames);
    if (failure.targetKind == TargetKind::ExistingFile) {
        EXPECT_EQ(readBytes(target), kPreviousTarget);
    }
}

std::vector<FailureCase> dataToAudioFailures()
{
    const Samples samples = knownSamples(64);
    std::vector<FailureCase> cases{
        {"missing_source", SourceKind::Missing, {}, "out.wav", TargetKind::ExistingFile, AudioOutcome::SourceNotReadable},
        {"source_is_a_folder", SourceKind::Folder, {}, "out.wav", TargetKind::ExistingFile,
         AudioOutcome::SourceNotReadable},
        {"header_only", SourceKind::File, audioDataFile(44100, 2, {}), "out.wav", TargetKind::ExistingFile,
         AudioOutcome::FormatRefused},
        {"header_and_an_odd_byte", SourceKind::File, {0x44, 0xAC, 0, 0, 1, 0, 0, 0, 0x12}, "out.wav",
         TargetKind::ExistingFile, AudioOutcome::FormatRefused},
        {"less_than_one_frame", SourceKind::File, audioDataFile(44100, 6, knownSamples(5)), "out.flac",
         TargetKind::ExistingFile, AudioOutcome::FormatRefused},
        {"rate_zero", SourceKind::File, audioDataFile(0, 2, samples), "out.wav", TargetKind::ExistingFile,
         AudioOutcome::FormatRefused},
        {"no_channels", SourceKind::File, audioDataFile(44100, 0, samples), "out.wav", TargetKind::ExistingFile,
         AudioOutcome::FormatRefused},
        {"unknown_extension", SourceKind::File, audioDataFile(44100, 2, samples), "out.mp3", TargetKind::ExistingFile,
         AudioOutcome::TargetNotWritable},
        {"no_extension", SourceKind::File, audioDataFile(44100, 2, samples), "out", TargetKind::ExistingFile,
         AudioOutcome::TargetNotWritable},
        {"target_is_a_folder", SourceKind::File, audioDataFile(44100, 2, samples), "out.wav", TargetKind::Folder,
         AudioOutcome::TargetNotWritable},
        {"target_in_a_missing_folder", SourceKind::File, audioDataFile(44100, 2, samples), "out.wav",
         TargetKind::InMissingFolder, AudioOutcome::TargetNotWritable},
    };
    // The first 0 to 7 bytes of a valid header.
    for (std::size_t length = 0; length < 8; ++length) {
        Bytes shortFile = audioDataFile(44100, 2, {});
        shortFile.resize(length);
        cases.push_back({"header_of_" + std::to_string(length) + "_bytes", SourceKind::File, shortFile, "out.wav",
                         TargetKind::ExistingFile, AudioOutcome::HeaderTooShort});
    }
    for (const std::string extension : {"wav", "ogg", "flac"}) {
        // Nine frames for 3, 5 and 9 channels, e.g. 27 samples for 3; 0xFFFFFFFF channels gets 64
        // samples.
        for (std::uint32_t channels : {3u, 5u, 9u, 0xFFFFFFFFu})
            cases.push_back({extension + "_" + std::to_string(channels) + "_channels", SourceKind::File,
                             audioDataFile(44100, channels, knownSamples(channels > 9 ? 64 : 9 * channels)),
                             "out." + extension, TargetKind::ExistingFile, AudioOutcome::FormatRefused});
        // Beyond OpenAL's signed rate, or a byte rate SFML's WAV writer would wrap.
        cases.push_back({extension + "_rate_ffffffff", SourceKind::File, audioDataFile(0xFFFFFFFF, 1, samples),
                         "out." + extension, TargetKind::ExistingFile, AudioOutcome::FormatRefused});
        cases.push_back({extension + "_rate_80000000_mono", SourceKind::File, audioDataFile(0x80000000, 1, samples),
                         "out." + extension, TargetKind::ExistingFile, AudioOutcome::FormatRefused});
        // 0x10000000 Hz x 8 channels x 2 bytes is 2^32, one past what 32 bits hold.
        cases.push_back({extension + "_byte_rate_past_32_bits", SourceKind::File, audioDataFile(0x10000000, 8, samples),
                         "out." + extension, TargetKind::ExistingFile, AudioOutcome::FormatRefused});
    }
    // Rates the encoders themselves refuse; libFLAC creates its file before refusing.
    cases.push_back({"flac_rate_past_its_limit", SourceKind::File, audioDataFile(655351, 2, samples), "out.flac",
                     TargetKind::ExistingFile, AudioOutcome::TargetNotWritable});
    cases.push_back({"flac_rate_outside_its_subset", SourceKind::File, audioDataFile(65537, 2, samples), "out.flac",
                     TargetKind::ExistingFile, AudioOutcome::TargetNotWritable});
    cases.push_back({"ogg_rate_past_its_limit", SourceKind::File, audioDataFile(700000, 2, samples), "out.ogg",
                     TargetKind::ExistingFile, AudioOutcome::TargetNotWritable});
    return cases;
}

class DataToAudioFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DataToAudioFailure, writesNothingAndKeepsTheTarget)
{
    // The lambda lets both conversions share one failure checker.
    expectFailureLeavesNoTrace(GetParam(), "in.dat", [](const std::string& source, const std::string& target) {
        return dataToAudioWithin(source, target);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, DataToAudioFailure, ::testing::ValuesIn(dataToAudioFailures()),
                         [](const auto& info) { return info.param.name; });

std::vector<FailureCase> audioToDataFailures()
{
    const Samples samples = knownSamples(600);
    Bytes validWav = wavFile(44100, 2, 600, samples);
    return {
        {"missing_source", SourceKind::Missing, {}, "out.dat", TargetKind::ExistingFile, AudioOutcome::SourceNotReadable},
        {"source_is_a_folder", SourceKind::Folder, {}, "out.dat", TargetKind::ExistingFile,
         AudioOutcome::SourceNotReadable},
        {"empty_file", SourceKind::File, {}, "out.dat", TargetKind::ExistingFile, AudioOutcome::SourceNotAudio},
        {"text_file", SourceKind::File, Bytes{'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'}, "out.dat",
         TargetKind::ExistingFile, AudioOutcome::SourceNotAudio},
        {"a_data_file", SourceKind::File, audioDataFile(44100, 2, samples), "out.dat", TargetKind::ExistingFile,
         AudioOutcome::SourceNotAudio},
        {"wav_without_samples", SourceKind::File, wavFile(44100, 2, 0, {}), "out.dat", TargetKind::ExistingFile,
         AudioOutcome::FormatRefused},
        {"wav_rate_zero", SourceKind::File, wavFile(0, 2, 600, samples), "out.dat", TargetKind::ExistingFile,
         AudioOutcome::FormatRefused},
        {"wav_no_channels", SourceKind::File, wavFile(44100, 0, 600, samples), "out.dat", TargetKind::ExistingFile,
         AudioOutcome::FormatRefused},
        {"wav_3_channels", SourceKind::File, wavFile(44100, 3, 600, samples), "out.dat", TargetKind::ExistingFile,
         AudioOutcome::FormatRefused},
        {"wav_5_channels", SourceKind::File, wavFile(44100, 5, 600, samples), "out.dat", TargetKind::ExistingFile,
         AudioOutcome::FormatRefused},
        {"wav_9_channels", SourceKind::File, wavFile(44100, 9, 594, knownSamples(594)), "out.dat",
         TargetKind::ExistingFile, AudioOutcome::FormatRefused},
        {"wav_rate_ffffffff", SourceKind::File, wavFile(0xFFFFFFFF, 2, 600, samples), "out.dat",
         TargetKind::ExistingFile, AudioOutcome::FormatRefused},
        {"target_is_a_folder", SourceKind::File, validWav, "out.dat", TargetKind::Folder,
         AudioOutcome::TargetNotWritable},
        {"target_in_a_missing_folder", SourceKind::File, validWav, "out.dat", TargetKind::InMissingFolder,
         AudioOutcome::TargetNotWritable},
    };
}

class AudioToDataFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AudioToDataFailure, writesNothingAndKeepsTheTarget)
{
    expectFailureLeavesNoTrace(GetParam(), "in.wav", [](const std::string& source, const std::string& target) {
        return audioFileToData(source, target);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioToDataFailure, ::testing::ValuesIn(audioToDataFailures()),
                         [](const auto& info) { return info.param.name; });

// A sample rate at an edge that an encoder still accepts.
struct RateCase {
    const char* name;
    const char* extension;
    std::uint32_t sampleRate;
    unsigned channelCount;
};

void PrintTo(const RateCase& rate, std::ostream* out)
{
    *out << rate.name << ": ." << rate.extension << ", " << rate.sampleRate << " Hz, " << rate.channelCount
         << " channels";
}

class DataToAudioRateEdges : public ::testing::TestWithParam<RateCase> {};

// Hostile headers the encoders accept must give a sound file that says what the header said.
TEST_P(DataToAudioRateEdges, encodesTheRateAsGiven)
{
    const RateCase& edge = GetParam();
    ScratchFolder folder;
    const Samples samples = tone(300, edge.channelCount, 44100);
    writeBytes(folder.path("in.dat"), audioDataFile(edge.sampleRate, edge.channelCount, samples));
    const std::string target = folder.path(std::string("out.") + edge.extension);

    EXPECT_EQ(dataToAudioWithin(folder.path("in.dat"), target), AudioOutcome::SoundWritten);

    const Sound written = readSound(target);
    ASSERT_TRUE(written.opened);
    EXPECT_EQ(written.sampleRate, edge.sampleRate);
    EXPECT_EQ(written.channelCount, edge.channelCount);
    if (std::string(edge.extension) == "ogg") {
        EXPECT_NEAR(static_cast<double>(written.samples.size()), static_cast<double>(samples.size()),
                    samples.size() / 100.0);
    } else {
        EXPECT_EQ(written.samples, samples);
    }
    if (std::string(edge.extension) == "wav") {
        // The WAV byte rate at offset 28 is rate x channels x 2: 0x7FFFFFFF mono gives 0xFFFFFFFE,
        // eight channels at 0x0FFFFFFF give 0xFFFFFFF0, both inside 32 bits.
        EXPECT_EQ(u32At(readBytes(target), 28), edge.sampleRate * edge.channelCount * 2) << "byte rate";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DataToAudioRateEdges,
                         ::testing::Values(RateCase{"wav_1_hz", "wav", 1, 1}, RateCase{"ogg_1_hz", "ogg", 1, 2},
                                           RateCase{"flac_1_hz", "flac", 1, 8},
                                           RateCase{"wav_largest_mono", "wav", 0x7FFFFFFF, 1},
                                           RateCase{"wav_largest_stereo", "wav", 0x3FFFFFFF, 2},
                                           RateCase{"wav_largest_eight_channels", "wav", 0x0FFFFFFF, 8},
                                           RateCase{"flac_largest", "flac", 655350, 2},
                                           RateCase{"ogg_high", "ogg", 200000, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Non-ASCII names as source and target, in both directions.
TEST(AudioDataPaths, utf8NamesConvertBothWays)
{
    ScratchFolder folder;
    const Samples samples = knownSamples(400);
    ASSERT_TRUE(writeSound(folder.path("Grüße.wav"), 44100, 2, samples));

    EXPECT_EQ(audioFileToData(folder.path("Grüße.wav"), folder.path("Klänge ✓.dat")), AudioOutcome::DataWritten);
    EXPECT_EQ(dataToAudioWithin(folder.path("Klänge ✓.dat"), folder.path("zurück.flac")), AudioOutcome::SoundWritten);

    EXPECT_EQ(readBytes(folder.path("Klänge ✓.dat")), audioDataFile(44100, 2, samples));
    EXPECT_EQ(readSound(folder.path("zurück.flac")).samples, samples);
}

// Source and target are the same path, each way; the folder ends with that one file only.
TEST(AudioDataPaths, convertsInPlace)
{
    ScratchFolder folder;
    const Samples samples = knownSamples(400);
    const std::string path = folder.path("song.wav");
    ASSERT_TRUE(writeSound(path, 44100, 2, samples));

    EXPECT_EQ(audioFileToData(path, path), AudioOutcome::DataWritten);
    EXPECT_EQ(readBytes(path), audioDataFile(44100, 2, samples));
    EXPECT_EQ(dataToAudioWithin(path, path), AudioOutcome::SoundWritten);
    EXPECT_EQ(readSound(path).samples, samples);
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"song.wav"}));
}

// Every outcome, success or failure, comes back without a message box; the failures leave no
// files.
TEST(AudioWindowForms, convertAndReportNoBoxWhateverTheOutcome)
{
    ScratchFolder folder;
    const Samples samples = knownSamples(400);
    ASSERT_TRUE(writeSound(folder.path("in.wav"), 44100, 2, samples));
    // Three bytes, shorter than the 8-byte header.
    writeBytes(folder.path("short.dat"), {1, 2, 3});

    const auto toData = [&](const char* source, const char* target) {
        ConversionProgress progress;
        return convertAudioToData(folder.path(source), folder.path(target), progress);
    };
    const auto toAudio = [&](const char* source, const char* target) {
        ConversionProgress progress;
        return convertDataToAudio(folder.path(source), folder.path(target), progress);
    };
    // Two successes, then a missing source, a data file too short, the same file given as a sound,
    // and an unknown target extension.
    const WindowReport reports[] = {
        toData("in.wav", "out.dat"),         toAudio("out.dat", "back.wav"),   toData("missing.wav", "never.dat"),
        toData("short.dat", "never.dat"),    toAudio("short.dat", "never.wav"), toAudio("out.dat", "never.mp3"),
    };

    for (const WindowReport& report : reports)
        EXPECT_FALSE(report.box.has_value());
    EXPECT_EQ(readBytes(folder.path("out.dat")), audioDataFile(44100, 2, samples));
    EXPECT_EQ(readSound(folder.path("back.wav")).samples, samples);
    // Only the two successful conversions added files.
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in.wav", "short.dat", "out.dat", "back.wav"}));
}

}  // namespace
