#pragma once
// Plays a previewed sound through SFML's audio module, streamed a block at a time on SFML's own
// stream thread. Making one opens SFML's audio device, which stays open for the object's life;
// without a device nothing plays and deviceAvailable() says so.

#include "playback_blocks.hpp"

#include <SFML/System/Time.hpp>

#include <memory>

class SoundPlayback {
public:
    SoundPlayback();
    // The stream stops and its thread is joined before anything it reads goes.
    ~SoundPlayback();
    SoundPlayback(const SoundPlayback&) = delete;
    SoundPlayback& operator=(const SoundPlayback&) = delete;

    bool deviceAvailable() const { return stream_ != nullptr; }
    // Plays source from its start, stopping what played before; false without a device or when
    // OpenAL has no format for the source's channel count.
    bool play(const PlaybackSource& source);
    void stop();
    // False once stopped or played to the end.
    bool playing() const;
    // How far the playing has got: 0 when stopped.
    std::uint64_t playedFrames() const;

private:
    class Device;
    class BlockStream;
    std::unique_ptr<Device> device_;
    // Null without a device. Declared last, so it stops and goes before the device closes.
    std::unique_ptr<BlockStream> stream_;
};
