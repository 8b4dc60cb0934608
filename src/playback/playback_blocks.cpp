/*
 * Reads one block of a playback source per call, choosing a reader by the source's kind. Sound
 * files go through SoundFileReader, and audio data files are read raw and decoded from
 * little-endian 16-bit samples. Either reader reopens the file and checks its rate and channel
 * count against the source again, so a file that has changed since the preview gives 0 frames
 * instead of wrong sound.
 */
#include "playback_blocks.hpp"

#include "codecs/little_endian.hpp"
#include "io/open_file.hpp"
#include "datafiles/sound_file_reader.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <algorithm>
#include <vector>

namespace {

std::uint64_t readSoundFileBlock(const PlaybackSource& source, std::uint64_t firstFrame, std::uint64_t frames,
                                 std::int16_t* samples)
{
    SoundFileReader reader;
    if (!reader.open(source.path) || reader.sampleRate() != source.sampleRate ||
        reader.channelCount() != source.channelCount)
        return 0;
    // The reader seeks in samples, not frames: frame 1000 of a stereo file is sample 2000.
    if (firstFrame > 0 && !reader.seek(firstFrame * source.channelCount))
        return 0;
    return reader.read(samples, frames * source.channelCount) / source.channelCount;
}

std::uint64_t readAudioDataBlock(const PlaybackSource& source, std::uint64_t firstFrame, std::uint64_t frames,
                                 std::int16_t* samples)
{
    const FileHandle file = openFile(source.path, "rb");
    unsigned char header[OK_DATA_HEADER_BYTES];
    if (!file || !readExactly(file.get(), header, sizeof header))
        return 0;
    // The file must still be the one previewed.
    ok_data_audio audio{};
    ok_data_audio_header(header, &audio);
    if (audio.sample_rate != source.sampleRate || audio.channel_count != source.channelCount)
        return 0;
    const std::uint64_t frameBytes = std::uint64_t{source.channelCount} * 2;
    if (!seekFile(file.get(), OK_DATA_HEADER_BYTES + firstFrame * frameBytes))
        return 0;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(frames * frameBytes));
    // A partial frame at the end is dropped: 4 channels make 8-byte frames, so 13 bytes read count
    // as 1 frame.
    const std::uint64_t got = std::fread(bytes.data(), 1, bytes.size(), file.get()) / frameBytes;
    for (std::uint64_t i = 0; i < got * source.channelCount; ++i)
        samples[i] = ok_data_sample_from_le(&bytes[i * 2]);
    return got;
}

}  // namespace

std::uint64_t readPlaybackBlock(const PlaybackSource& source, std::uint64_t firstFrame, std::uint64_t maxFrames,
                                std::int16_t* samples)
{
    // A channel count of 0 would divide by zero in both readers.
    if (source.channelCount == 0 || firstFrame >= source.frames)
        return 0;
    // Clamped to what is left: with 10000 frames, firstFrame 9000 and maxFrames 11025, 1000 frames
    // are read.
    const std::uint64_t frames = std::min(maxFrames, source.frames - firstFrame);
    if (source.kind == PlaybackKind::AudioData)
        return readAudioDataBlock(source, firstFrame, frames, samples);
    return readSoundFileBlock(source, firstFrame, frames, samples);
}
