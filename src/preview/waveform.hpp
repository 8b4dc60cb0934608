#pragma once
// A sound's peak envelope: for each of a fixed number of columns, the lowest and the highest
// sample of any channel in its stretch of the sound.

#include <cstdint>
#include <vector>

constexpr unsigned kWaveformColumns = 200;

struct WaveColumn {
    std::int16_t low = 0;
    std::int16_t high = 0;
};

struct Waveform {
    std::vector<WaveColumn> columns;  // empty for a sound without samples
};

// Builds the envelope of a sound of frameCount frames from its samples in order.
class WaveformBuilder {
public:
    WaveformBuilder(std::uint64_t frameCount, std::uint32_t channelCount);
    // Interleaved samples, whole frames, following the ones added before.
    void add(const std::int16_t* samples, std::uint64_t count);
    // Samples of the frames from firstFrame on, for a caller that samples stretches by seeking.
    void addAt(std::uint64_t firstFrame, const std::int16_t* samples, std::uint64_t count);
    // The first frame of a column.
    std::uint64_t firstFrameOf(unsigned column) const;
    unsigned columnCount() const { return static_cast<unsigned>(waveform_.columns.size()); }
    const Waveform& waveform() const { return waveform_; }

private:
    std::uint64_t frameCount_;
    std::uint32_t channelCount_;
    std::uint64_t nextSample_ = 0;
    std::vector<bool> reached_;
    Waveform waveform_;
};
