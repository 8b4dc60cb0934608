#include "sound_playback.hpp"

#include "datafiles/audio_data.hpp"
#include "quiet_sound_libraries.hpp"

#include <alc.h>
#include <SFML/Audio/AlResource.hpp>
#include <SFML/Audio/SoundStream.hpp>

#include <algorithm>
#include <vector>

namespace {

// A quarter second per block: three of them (SFML's queue) fill in a few milliseconds, so playing
// starts at once, and a busy machine still has most of a second before the queue runs dry.
constexpr std::uint32_t kBlocksPerSecond = 4;

}  // namespace

// Holds SFML's audio device open: SFML opens it with its first audio object and closes it with
// the last, and the stream is made only once the device is known to be there.
class SoundPlayback::Device : public sf::AlResource {
};

class SoundPlayback::BlockStream : public sf::SoundStream {
public:
    bool start(const PlaybackSource& source)
    {
        stop();
        if (!audioFormatIsAccepted(source.frames * source.channelCount, source.sampleRate, source.channelCount))
            return false;
        source_ = source;
        nextFrame_ = 0;
        blockFrames_ = std::max<std::uint64_t>(source.sampleRate / kBlocksPerSecond, 1);
        // OpenAL places a mono source in the middle, a few dB down on each speaker; played as
        // stereo with the same samples on both sides it keeps its own level.
        playedChannels_ = source.channelCount == 1 ? 2 : source.channelCount;
        block_.assign(static_cast<std::size_t>(blockFrames_ * playedChannels_), 0);
        initialize(playedChannels_, source.sampleRate);
        play();
        return true;
    }

    ~BlockStream() override { stop(); }

private:
    // On SFML's stream thread; source_ and the block change only while the stream is stopped.
    bool onGetData(Chunk& data) override
    {
        const std::uint64_t frames = readPlaybackBlock(source_, nextFrame_, blockFrames_, block_.data());
        nextFrame_ += frames;
        if (playedChannels_ != source_.channelCount)
            for (std::uint64_t frame = frames; frame-- > 0;)
                block_[frame * 2] = block_[frame * 2 + 1] = block_[frame];
        data.samples = block_.data();
        data.sampleCount = static_cast<std::size_t>(frames * playedChannels_);
        return frames == blockFrames_ && nextFrame_ < source_.frames;
    }

    void onSeek(sf::Time offset) override
    {
        nextFrame_ = static_cast<std::uint64_t>(offset.asMicroseconds()) * source_.sampleRate / 1000000;
    }

    PlaybackSource source_;
    std::uint64_t nextFrame_ = 0;
    std::uint64_t blockFrames_ = 1;
    unsigned playedChannels_ = 1;
    std::vector<std::int16_t> block_;
};

SoundPlayback::SoundPlayback()
    : device_((quietSoundLibraries(), std::make_unique<Device>()))
{
    // SFML leaves its context current once it has opened a device, and says once on its error
    // stream when it could not; playing without one would add a line on every call.
    if (alcGetCurrentContext())
        stream_ = std::make_unique<BlockStream>();
}

SoundPlayback::~SoundPlayback() = default;

bool SoundPlayback::play(const PlaybackSource& source)
{
    return stream_ && stream_->start(source);
}

void SoundPlayback::stop()
{
    if (stream_)
        stream_->stop();
}

bool SoundPlayback::playing() const
{
    return stream_ && stream_->getStatus() == sf::SoundSource::Playing;
}

std::uint64_t SoundPlayback::playedFrames() const
{
    if (!playing())
        return 0;
    const sf::Int64 micros = stream_->getPlayingOffset().asMicroseconds();
    return static_cast<std::uint64_t>(std::max<sf::Int64>(micros, 0)) * stream_->getSampleRate() / 1000000;
}
