// Playing for real through OpenAL Soft's wave backend (see played_output.hpp for the config).

#include "played_output.hpp"

#include "audio_data_test_files.hpp"
#include "data_files.hpp"
#include "decoded_sound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// Plays source to its end with a device of its own, and gives back all the device wrote.
PlayedOutput playedWhole(const PlaybackSource& source)
{
    {
        SoundPlayback playback;
        EXPECT_TRUE(playback.deviceAvailable());
        EXPECT_TRUE(playback.play(source));
        EXPECT_TRUE(playback.playing());
        EXPECT_TRUE(playsToItsEnd(playback, static_cast<double>(source.frames) / source.sampleRate + 5));
        // The period that mixed the last block reaches the file a moment later.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return readPlayedOutput();
}

// The played sound holds the source's samples, in order, then only silence.
void expectPlayedExactly(const PlayedOutput& played, const Samples& source)
{
    ASSERT_TRUE(played.written) << "the wave backend wrote nothing at " << playedWavPath();
    const Samples sound = fromFirstSound(played.samples);
    ASSERT_GE(sound.size(), source.size()) << "less was played than the source holds";
    EXPECT_TRUE(std::equal(source.begin(), source.end(), sound.begin())) << "the played samples differ";
    EXPECT_TRUE(std::all_of(sound.begin() + static_cast<std::ptrdiff_t>(source.size()), sound.end(),
                            [](sf::Int16 sample) { return sample == 0; }))
        << "something was played after the source's end";
    // The device opened just before play(): the silence it wrote until then is how long the
    // sound took to start.
    const std::size_t silentFrames = (played.samples.size() - sound.size()) / kPlayedChannels;
    EXPECT_LT(silentFrames, kPlayedRate / 4) << "the sound started after " << silentFrames << " frames";
}

class Playback : public ::testing::Test {
protected:
    // A file left by an earlier test must not pass for this one's.
    Playback() { std::remove(playedWavPath().c_str()); }

    ScratchFolder folder;
};

TEST_F(Playback, AWavFilePlaysItsSamplesExactly)
{
    // 1.5 s: more than the three blocks SFML queues at the start.
    const Samples samples = knownSamples(kPlayedRate * 3 / 2 * kPlayedChannels);
    const std::string path = folder.path("known.wav");
    writeBytes(path, wavFile(kPlayedRate, kPlayedChannels, static_cast<std::uint32_t>(samples.size()), samples));
    expectPlayedExactly(playedWhole({path, PlaybackKind::SoundFile, kPlayedRate, kPlayedChannels, kPlayedRate * 3 / 2}),
                        samples);
}

TEST_F(Playback, AnOggVorbisFilePlaysWhatItDecodesTo)
{
    const std::string path = folder.path("tone.ogg");
    ASSERT_TRUE(writeSound(path, kPlayedRate, kPlayedChannels, tone(kPlayedRate * 2, kPlayedChannels, kPlayedRate)));
    const Samples samples = decodedSound(path);
    // Each block reopens the file and seeks to its frame: the seams must not show.
    expectPlayedExactly(
        playedWhole({path, PlaybackKind::SoundFile, kPlayedRate, kPlayedChannels, samples.size() / kPlayedChannels}),
        samples);
}

TEST_F(Playback, AnAudioDataFilePlaysItsWholeFrames)
{
    const Samples samples = knownSamples(kPlayedRate * kPlayedChannels + 2);
    Bytes bytes = audioDataFile(kPlayedRate, kPlayedChannels, samples);
    // A lone sample of a last frame and an odd byte: Data to Audio drops both.
    bytes.insert(bytes.end(), {0x11, 0x22, 0x33});
    const std::string path = folder.path("known.data");
    writeBytes(path, bytes);
    expectPlayedExactly(playedWhole({path, PlaybackKind::AudioData, kPlayedRate, kPlayedChannels, kPlayedRate + 1}),
                        samples);
}

TEST_F(Playback, AMonoSoundPlaysAtItsOwnLevelOnBothChannels)
{
    const Samples mono = knownSamples(kPlayedRate);
    Samples both;
    for (sf::Int16 sample : mono)
        both.insert(both.end(), {sample, sample});
    for (PlaybackKind kind : {PlaybackKind::AudioData, PlaybackKind::SoundFile}) {
        SCOPED_TRACE(kind == PlaybackKind::AudioData ? "audio data" : "WAV");
        std::remove(playedWavPath().c_str());
        const std::string path = folder.path("mono");
        writeBytes(path, kind == PlaybackKind::AudioData
                             ? audioDataFile(kPlayedRate, 1, mono)
                             : wavFile(kPlayedRate, 1, static_cast<std::uint32_t>(mono.size()), mono));
        // Each side carries the file's samples unchanged: the level of the file, not 3 dB below it.
        expectPlayedExactly(playedWhole({path, kind, kPlayedRate, 1, mono.size()}), both);
    }
}

TEST_F(Playback, StopEndsThePlayingEarly)
{
    const std::uint64_t frames = kPlayedRate * 20;
    const Samples samples = knownSamples(static_cast<std::size_t>(frames * kPlayedChannels));
    const std::string path = folder.path("long.data");
    writeBytes(path, audioDataFile(kPlayedRate, kPlayedChannels, samples));
    {
        SoundPlayback playback;
        ASSERT_TRUE(playback.play({path, PlaybackKind::AudioData, kPlayedRate, kPlayedChannels, frames}));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_TRUE(playback.playing());
        EXPECT_GT(playback.playedFrames(), 0u);
        playback.stop();
        EXPECT_FALSE(playback.playing());
        EXPECT_EQ(playback.playedFrames(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const PlayedOutput played = readPlayedOutput();
    ASSERT_TRUE(played.written) << "the wave backend wrote nothing at " << playedWavPath();
    const Samples sound = fromFirstSound(played.samples);
    ASSERT_GT(sound.size(), kPlayedRate / 4 * kPlayedChannels) << "hardly anything was played";
    // Well under the 20 s of the source, though the device wrote on for a while after the stop.
    EXPECT_LT(played.samples.size(), std::size_t{kPlayedRate} * 3 * kPlayedChannels);
    // What was played before the stop is the source's beginning.
    std::size_t heard = 0;
    while (heard < sound.size() && sound[heard] == samples[heard])
        ++heard;
    EXPECT_GT(heard, kPlayedRate / 4 * kPlayedChannels);
    EXPECT_TRUE(std::all_of(sound.begin() + static_cast<std::ptrdiff_t>(heard), sound.end(),
                            [](sf::Int16 sample) { return sample == 0; }))
        << "after the stop something other than silence was played";
}

TEST_F(Playback, PlayingAgainStartsFromTheBeginning)
{
    const Samples samples = knownSamples(kPlayedRate * kPlayedChannels);
    const std::string path = folder.path("again.data");
    writeBytes(path, audioDataFile(kPlayedRate, kPlayedChannels, samples));
    const PlaybackSource source{path, PlaybackKind::AudioData, kPlayedRate, kPlayedChannels, kPlayedRate};
    {
        SoundPlayback playback;
        ASSERT_TRUE(playback.play(source));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        playback.stop();
        ASSERT_TRUE(playback.play(source));
        EXPECT_TRUE(playsToItsEnd(playback, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const PlayedOutput played = readPlayedOutput();
    ASSERT_TRUE(played.written);
    // The second playing is the last sound in the file, and whole.
    std::size_t end = played.samples.size();
    while (end > 0 && played.samples[end - 1] == 0)
        --end;
    end += (kPlayedChannels - end % kPlayedChannels) % kPlayedChannels;
    ASSERT_GE(end, samples.size());
    const std::size_t start = end - samples.size();
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), played.samples.begin() + static_cast<std::ptrdiff_t>(start)));
}

TEST_F(Playback, AFileGoneWhilePlayingEndsThePlaying)
{
    const std::uint64_t frames = kPlayedRate * 20;
    const std::string path = folder.path("gone.data");
    writeBytes(path, audioDataFile(kPlayedRate, kPlayedChannels, knownSamples(frames * kPlayedChannels)));
    SoundPlayback playback;
    ASSERT_TRUE(playback.play({path, PlaybackKind::AudioData, kPlayedRate, kPlayedChannels, frames}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::remove(path.c_str());
    EXPECT_TRUE(playsToItsEnd(playback, 5));
}

TEST_F(Playback, AFormatOpenAlCannotPlayIsRefused)
{
    const std::string path = folder.path("three.data");
    writeBytes(path, audioDataFile(kPlayedRate, 3, knownSamples(300)));
    SoundPlayback playback;
    EXPECT_FALSE(playback.play({path, PlaybackKind::AudioData, kPlayedRate, 3, 100}));
    EXPECT_FALSE(playback.playing());
}

}  // namespace
