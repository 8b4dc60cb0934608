/*
 * Reads back the WAV that the wave backend wrote, and trims the leading silence, so it can be
 * compared with the source.
 */
#include "played_output.hpp"

#include "datafiles/sound_file_reader.hpp"

PlayedOutput readPlayedOutput()
{
    PlayedOutput output;
    SoundFileReader reader;
    // A missing file, or one of another rate or channel count, leaves written false and samples
    // empty.
    if (!reader.open(playedWavPath()) || reader.sampleRate() != kPlayedRate ||
        reader.channelCount() != kPlayedChannels)
        return output;
    output.written = true;
    output.samples.resize(static_cast<std::size_t>(reader.sampleCount()));
    output.samples.resize(static_cast<std::size_t>(reader.read(output.samples.data(), reader.sampleCount())));
    return output;
}

Samples fromFirstSound(const Samples& played)
{
    std::size_t first = 0;
    while (first < played.size() && played[first] == 0)
        ++first;
    // Rounding down to a frame start keeps channels aligned: with 2 channels and the first
    // non-zero sample at index 7, the result starts at index 6.
    first -= first % kPlayedChannels;
    return Samples(played.begin() + static_cast<std::ptrdiff_t>(first), played.end());
}
