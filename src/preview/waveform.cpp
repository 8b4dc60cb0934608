/*
 * Builds a peak envelope by spreading the frames over at most kWaveformColumns columns, each
 * keeping the lowest and highest sample among its frames. add places samples after those before
 * it; addAt places them from a given frame. reached_ marks columns that have had a sample, so a
 * column's first sample sets both bounds.
 */
#include "waveform.hpp"

#include <algorithm>

WaveformBuilder::WaveformBuilder(std::uint64_t frameCount, std::uint32_t channelCount)
    : frameCount_(frameCount), channelCount_(channelCount)
{
    // With fewer than 200 frames, each frame gets its own column; no frames or no channels give
    // none.
    const auto columns = channelCount == 0 ? 0 : static_cast<unsigned>(std::min<std::uint64_t>(frameCount, kWaveformColumns));
    waveform_.columns.resize(columns);
    reached_.resize(columns);
}

std::uint64_t WaveformBuilder::firstFrameOf(unsigned column) const
{
    // Rounds up: with 1000 frames in 200 columns, column 1 starts at (1000+199)/200 = 5.
    return columnCount() == 0 ? 0 : (column * frameCount_ + columnCount() - 1) / columnCount();
}

void WaveformBuilder::add(const std::int16_t* samples, std::uint64_t count)
{
    if (channelCount_ == 0)
        return;
    addAt(nextSample_ / channelCount_, samples, count);
    nextSample_ += count;
}

void WaveformBuilder::addAt(std::uint64_t firstFrame, const std::int16_t* samples, std::uint64_t count)
{
    const unsigned columns = columnCount();
    if (columns == 0)
        return;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t frame = firstFrame + i / channelCount_;
        // Samples past the last frame are ignored.
        if (frame >= frameCount_)
            return;
        const auto column = static_cast<unsigned>(frame * columns / frameCount_);
        WaveColumn& peak = waveform_.columns[column];
        if (!reached_[column]) {
            reached_[column] = true;
            peak.low = peak.high = samples[i];
        }
        peak.low = std::min(peak.low, samples[i]);
        peak.high = std::max(peak.high, samples[i]);
    }
}
