// Audio to Data from FLAC and Ogg Vorbis in segments decoded at once: for files made by sox, ffmpeg,
// flac and oggenc in the shapes people have, the samples are byte for byte those of one decoder from the start and
// those SFML's reader gave before; damaged files end the same way whichever way they are decoded.

#include "audio_data_test_files.hpp"

#include "decoded_in_segments.hpp"
#include "run_program_linux.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>
namespace {

// Sound that is neither silence nor a plain tone: noise under two sweeps, as sox makes it.
std::vector<std::string> soxSynth(const std::string& seconds)
{
    return {"synth", seconds, "pinknoise", "vol", "0.4", "synth", seconds, "sine", "mix", "220-880"};
}

struct MadeFile {
    const char* name;
    const char* wavOptions;  // sox's rate, channels and bits of the WAV it makes first
    const char* seconds;
    const char* maker;       // "sox", "ffmpeg" or "flac": who turns the WAV into FLAC
    std::vector<std::string> makerOptions;
};

void PrintTo(const MadeFile& file, std::ostream* out)
{
    *out << file.name;
}

std::vector<std::string> split(const std::string& words)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t space; (space = words.find(' ', start)) != std::string::npos; start = space + 1)
        parts.push_back(words.substr(start, space - start));
    parts.push_back(words.substr(start));
    return parts;
}

// The source every maker encodes: sox's synthesised sound in the given WAV shape.
bool synthesiseWav(const std::string& wavOptions, const std::string& seconds, const std::string& wav)
{
    std::vector<std::string> soxMake = {"sox", "-D", "-n"};
    for (const std::string& option : split(wavOptions))
        soxMake.push_back(option);
    soxMake.push_back(wav);
    for (const std::string& word : soxSynth(seconds))
        soxMake.push_back(word);
    return runProgram(soxMake);
}

bool makeFlac(const MadeFile& file, const std::string& wav, const std::string& flac)
{
    if (!synthesiseWav(file.wavOptions, file.seconds, wav))
        return false;
    std::vector<std::string> make;
    const std::string maker = file.maker;
    if (maker == "sox")
        make = {"sox", "-D", wav};
    else if (maker == "ffmpeg")
        make = {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "flac"};
    else
        make = {"flac", "-s", "-f", "-o", flac};
    make.insert(make.end(), file.makerOptions.begin(), file.makerOptions.end());
    if (maker == "flac")
        make.push_back(wav);
    else
        make.push_back(flac);
    return runProgram(make);
}

const DecodeSplit kSequential{1, 1};
// Segments of any length, down to a frame: every seek of a short file lands inside a block.
const DecodeSplit kThreeSegments{3, 1};
const DecodeSplit kSevenSegments{7, 1};

// What Audio to Data wrote before it decoded FLAC itself: SFML's reader's samples.
Bytes sfmlDataFile(const std::string& source)
{
    const Sound sound = readSound(source);
    EXPECT_TRUE(sound.opened) << source;
    return audioDataFile(sound.sampleRate, sound.channelCount, sound.samples);
}

// One decoder from the start gives SFML's samples, and every split of the file gives those.
void expectSegmentsGiveTheSequentialSamples(ScratchFolder& folder, const std::string& sound)
{
    const Decoded sequential = toData(folder, sound, kSequential);
    ASSERT_EQ(sequential.outcome, AudioOutcome::DataWritten);
    EXPECT_TRUE(sequential.data == sfmlDataFile(sound)) << "not the samples SFML's reader gives";
    for (const DecodeSplit& split : {kThreeSegments, kSevenSegments, defaultDecodeSplit()}) {
        const Decoded segmented = toData(folder, sound, split);
        EXPECT_EQ(segmented.outcome, AudioOutcome::DataWritten) << split.segments << " segments";
        EXPECT_TRUE(segmented.data == sequential.data) << split.segments << " segments";
    }
}

class MadeFlac : public ::testing::TestWithParam<MadeFile> {};

TEST_P(MadeFlac, decodesInSegmentsToTheSequentialSamples)
{
    ScratchFolder folder;
    const std::string flac = folder.path("in.flac");
    ASSERT_TRUE(makeFlac(GetParam(), folder.path("in.wav"), flac));

    expectSegmentsGiveTheSequentialSamples(folder, flac);
}

INSTANTIATE_TEST_SUITE_P(Makers, MadeFlac, ::testing::Values(
    MadeFile{"sox_16_bit_stereo", "-r 44100 -c 2 -b 16", "20", "sox", {}},
    MadeFile{"sox_8_bit_mono", "-r 22050 -c 1 -b 8", "3", "sox", {}},
    MadeFile{"sox_24_bit_6_channels", "-r 48000 -c 6 -b 24", "3", "sox", {}},
    MadeFile{"sox_16_bit_best_compression", "-r 44100 -c 2 -b 16", "4", "sox", {"-C", "8"}},
    MadeFile{"ffmpeg_16_bit_stereo", "-r 44100 -c 2 -b 16", "20", "ffmpeg", {}},
    MadeFile{"ffmpeg_24_bit_stereo", "-r 96000 -c 2 -b 24", "3", "ffmpeg", {"-sample_fmt", "s32"}},
    MadeFile{"ffmpeg_tiny_blocks", "-r 8000 -c 2 -b 16", "1", "ffmpeg", {"-frame_size", "32"}},
    MadeFile{"flac_blocks_of_16", "-r 44100 -c 1 -b 16", "1", "flac", {"--blocksize=16"}},
    MadeFile{"flac_no_md5_no_seek_table", "-r 44100 -c 2 -b 16", "3", "flac", {"--no-md5-sum", "--no-seektable"}},
    MadeFile{"one_frame", "-r 44100 -c 2 -b 16", "0.05", "sox", {}},
    MadeFile{"fewer_samples_than_segments", "-r 44100 -c 1 -b 16", "0.0001", "sox", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stereo file damaged in a way libFLAC notices or might not.
struct Damage {
    const char* name;
    void (*apply)(Bytes& file);
};

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

constexpr std::size_t kStreamInfoMd5 = 4 + 4 + 18;  // "fLaC", the block's header, the fields before it

const Damage kDamages[] = {
    {"bytes_flipped_mid_stream", [](Bytes& file) {
         for (std::size_t i = file.size() / 2; i < file.size() / 2 + 64; ++i)
             file[i] ^= 0x5a;
     }},
    {"bytes_flipped_in_the_last_frame", [](Bytes& file) { file[file.size() - 100] ^= 0xff; }},
    {"cut_in_the_middle", [](Bytes& file) { file.resize(file.size() / 2); }},
    {"cut_in_the_metadata", [](Bytes& file) { file.resize(30); }},
    {"a_stretch_zeroed", [](Bytes& file) {
         std::fill(file.begin() + static_cast<std::ptrdiff_t>(file.size() / 3),
                   file.begin() + static_cast<std::ptrdiff_t>(file.size() / 3 + 20000), 0);
     }},
    {"md5_changed", [](Bytes& file) { file[kStreamInfoMd5] ^= 1; }},
    {"length_unknown", [](Bytes& file) {
         // The 36-bit total sample count ends STREAMINFO's fields before the MD5.
         file[kStreamInfoMd5 - 5] &= 0xf0;
         std::fill(file.begin() + kStreamInfoMd5 - 4, file.begin() + kStreamInfoMd5, 0);
     }},
    {"length_doubled", [](Bytes& file) {
         unsigned long long total = 0;
         for (std::size_t i = kStreamInfoMd5 - 5; i < kStreamInfoMd5; ++i)
             total = total << 8 | file[i];
         total = (total & 0xfffffffffULL) * 2 | (total & ~0xfffffffffULL);
         for (std::size_t i = kStreamInfoMd5; i-- > kStreamInfoMd5 - 5; total >>= 8)
             file[i] = static_cast<unsigned char>(total);
     }},
};

class DamagedFlac : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFlac, endsAsTheSequentialDecodeDoes)
{
    ScratchFolder folder;
    const std::string flac = folder.path("in.flac");
    ASSERT_TRUE(makeFlac(MadeFile{"", "-r 44100 -c 2 -b 16", "10", "sox", {}}, folder.path("in.wav"), flac));
    Bytes file = readBytes(flac);
    GetParam().apply(file);
    writeBytes(flac, file);

    const Decoded sequential = toData(folder, flac, kSequential);
    for (const DecodeSplit& split : {kThreeSegments, kSevenSegments}) {
        const Decoded segmented = toData(folder, flac, split);
        EXPECT_EQ(segmented.outcome, sequential.outcome) << split.segments << " segments";
        EXPECT_TRUE(segmented.data == sequential.data) << split.segments << " segments";
    }
    // A file the sequential decode took gives what SFML's reader gave.
    if (sequential.outcome == AudioOutcome::DataWritten)
        EXPECT_TRUE(sequential.data == sfmlDataFile(flac));
    else
        EXPECT_TRUE(sequential.data.empty());
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFlac, ::testing::ValuesIn(kDamages),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentedFlac, reportsProgressOverAllSegmentsAndStopsOnCancel)
{
    ScratchFolder folder;
    const std::string flac = folder.path("in.flac");
    ASSERT_TRUE(makeFlac(MadeFile{"", "-r 44100 -c 2 -b 16", "10", "sox", {}}, folder.path("in.wav"), flac));

    ConversionProgress progress;
    ASSERT_EQ(audioFileToData(flac, folder.path("out.dat"), &progress, kThreeSegments), AudioOutcome::DataWritten);
    EXPECT_EQ(progress.total.load(), 441000u * 2);
    EXPECT_EQ(progress.done.load(), progress.total.load());

    ConversionProgress cancelled;
    cancelled.cancelRequested = true;
    EXPECT_EQ(audioFileToData(flac, folder.path("cancelled.dat"), &cancelled, kThreeSegments), AudioOutcome::Cancelled);
    EXPECT_EQ(folderEntries(folder.path("")), (std::set<std::string>{"in.flac", "in.wav", "out.dat"}));
}

}  // namespace

namespace {

// Ogg Vorbis files as sox, ffmpeg and oggenc make them; the last word of the maker names who.
struct MadeOgg {
    const char* name;
    const char* wavOptions;
    const char* seconds;
    std::vector<std::string> encode;  // the program and its options, the WAV and the target follow
};

void PrintTo(const MadeOgg& file, std::ostream* out)
{
    *out << file.name;
}

bool makeOgg(const MadeOgg& file, const ScratchFolder& folder, const std::string& ogg)
{
    const std::string wav = folder.path("in.wav");
    if (!synthesiseWav(file.wavOptions, file.seconds, wav))
        return false;
    std::vector<std::string> make = file.encode;
    const std::string program = make.front();
    if (program == "sox") {
        make.insert(make.begin() + 2, wav);
    } else if (program == "ffmpeg") {
        make.insert(make.begin() + 1, {"-v", "error", "-y", "-i", wav});
    } else {
        make.insert(make.begin() + 1, {"-Q", "-o", ogg});
        make.push_back(wav);
        return runProgram(make);
    }
    make.push_back(ogg);
    return runProgram(make);
}

class MadeVorbis : public ::testing::TestWithParam<MadeOgg> {};

TEST_P(MadeVorbis, decodesInSegmentsToTheSequentialSamples)
{
    ScratchFolder folder;
    const std::string ogg = folder.path("in.ogg");
    ASSERT_TRUE(makeOgg(GetParam(), folder, ogg));

    expectSegmentsGiveTheSequentialSamples(folder, ogg);
}

INSTANTIATE_TEST_SUITE_P(Makers, MadeVorbis, ::testing::Values(
    MadeOgg{"sox_mono_lowest_quality", "-r 22050 -c 1 -b 16", "6", {"sox", "-D", "-C", "-1"}},
    MadeOgg{"sox_stereo_default_quality", "-r 44100 -c 2 -b 16", "20", {"sox", "-D"}},
    MadeOgg{"sox_stereo_highest_quality", "-r 44100 -c 2 -b 16", "5", {"sox", "-D", "-C", "10"}},
    MadeOgg{"sox_5_1", "-r 48000 -c 6 -b 16", "5", {"sox", "-D", "-C", "3"}},
    MadeOgg{"ffmpeg_stereo_quality_4", "-r 44100 -c 2 -b 16", "20", {"ffmpeg", "-c:a", "libvorbis", "-q:a", "4"}},
    MadeOgg{"ffmpeg_stereo_quality_8", "-r 48000 -c 2 -b 16", "5", {"ffmpeg", "-c:a", "libvorbis", "-q:a", "8"}},
    MadeOgg{"oggenc_stereo_quality_0", "-r 44100 -c 2 -b 16", "8", {"oggenc", "-q", "0"}},
    MadeOgg{"oggenc_shorter_than_a_block", "-r 44100 -c 2 -b 16", "0.001", {"oggenc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Streams libvorbisfile seeks in wrongly, or that hold a fault: decoded sequentially whatever the
// split, and so to SFML's samples.
struct OddOgg {
    const char* name;
    bool (*make)(const ScratchFolder& folder, const std::string& ogg);
    bool encrypted;  // whether Audio to Data takes it
};

void PrintTo(const OddOgg& odd, std::ostream* out)
{
    *out << odd.name;
}

bool makeStereo(const ScratchFolder& folder, const std::string& ogg, const char* quality)
{
    return makeOgg(MadeOgg{"", "-r 44100 -c 2 -b 16", "10", {"oggenc", "-q", quality}}, folder, ogg);
}

const OddOgg kOddOggs[] = {
    {"chained", [](const ScratchFolder& folder, const std::string& ogg) {
         if (!makeStereo(folder, folder.path("first.ogg"), "2") || !makeStereo(folder, folder.path("second.ogg"), "6"))
             return false;
         Bytes chained = readBytes(folder.path("first.ogg"));
         const Bytes second = readBytes(folder.path("second.ogg"));
         chained.insert(chained.end(), second.begin(), second.end());
         writeBytes(ogg, chained);
         return true;
     }, true},
    {"first_granule_not_zero", [](const ScratchFolder& folder, const std::string& ogg) {
         return makeStereo(folder, folder.path("whole.ogg"), "4") &&
                runProgram({"ffmpeg", "-v", "error", "-y", "-ss", "3", "-i", folder.path("whole.ogg"), "-c", "copy",
                            "-copyts", ogg});
     }, true},
    {"bad_page_in_the_middle", [](const ScratchFolder& folder, const std::string& ogg) {
         if (!makeStereo(folder, ogg, "4"))
             return false;
         Bytes file = readBytes(ogg);
         for (std::size_t i = file.size() / 2; i < file.size() / 2 + 32; ++i)
             file[i] ^= 0x33;
         writeBytes(ogg, file);
         return true;
     }, false},
    {"cut_short", [](const ScratchFolder& folder, const std::string& ogg) {
         if (!makeStereo(folder, ogg, "4"))
             return false;
         Bytes file = readBytes(ogg);
         file.resize(file.size() * 2 / 3);
         writeBytes(ogg, file);
         return true;
     }, false},  // its end-of-stream page is gone: refused however it is split
};

class OddVorbis : public ::testing::TestWithParam<OddOgg> {};

TEST_P(OddVorbis, endsAsTheSequentialDecodeDoes)
{
    ScratchFolder folder;
    const std::string ogg = folder.path("in.ogg");
    ASSERT_TRUE(GetParam().make(folder, ogg));

    const Decoded sequential = toData(folder, ogg, kSequential);
    EXPECT_EQ(sequential.outcome == AudioOutcome::DataWritten, GetParam().encrypted);
    if (sequential.outcome == AudioOutcome::DataWritten) {
        EXPECT_TRUE(sequential.data == sfmlDataFile(ogg)) << "not the samples SFML's reader gives";
    }
    for (const DecodeSplit& split : {kThreeSegments, kSevenSegments}) {
        const Decoded segmented = toData(folder, ogg, split);
        EXPECT_EQ(segmented.outcome, sequential.outcome) << split.segments << " segments";
        EXPECT_TRUE(segmented.data == sequential.data) << split.segments << " segments";
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, OddVorbis, ::testing::ValuesIn(kOddOggs),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A cancel while the segments run stops all of them within a block: nothing is left behind.
TEST(SegmentedDecode, stopsEverySegmentOnACancelMidway)
{
    for (const char* extension : {"flac", "ogg"}) {
        SCOPED_TRACE(extension);
        ScratchFolder folder;
        const std::string source = folder.path(std::string("in.") + extension);
        ASSERT_TRUE(runProgram({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "120",
                                "pinknoise", "vol", "0.4"}));
        ConversionProgress progress;
        std::thread watcher([&progress] {
            while (progress.done.load() == 0)
                std::this_thread::yield();
            progress.cancelRequested = true;
        });
        const AudioOutcome outcome = audioFileToData(source, folder.path("out.dat"), &progress, kThreeSegments);
        watcher.join();
        EXPECT_EQ(outcome, AudioOutcome::Cancelled);
        EXPECT_LT(progress.done.load(), progress.total.load());
        EXPECT_EQ(folderEntries(folder.path("")), (std::set<std::string>{std::string("in.") + extension}));
    }
}

}  // namespace
