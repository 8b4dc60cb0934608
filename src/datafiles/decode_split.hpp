#pragma once
// How Audio to Data splits a long FLAC or Ogg Vorbis recording into segments decoded at once (and
// Data to Audio a long recording into segments of FLAC encoded at once), each
// by a decoder of its own seeking to its start and writing at its place in the data file. The
// samples are those a single decoder gives: whatever a segment cannot do exactly (a failed seek, a
// stream libFLAC or libvorbis reports a fault in) sends the whole file through one decoder.

#include "audio_data.hpp"

#include <cstdint>
#include <string>

struct DecodeSplit {
    unsigned segments = 1;                  // at most this many at once; 1 decodes sequentially
    std::uint64_t minSegmentFrames = 1;     // a shorter recording takes fewer segments
};

// One segment per core, none shorter than a few seconds of sound.
DecodeSplit defaultDecodeSplit();

// audioFileToData with a split of its own, as the tests force one on short files.
AudioOutcome audioFileToData(const std::string& source, const std::string& target, ConversionProgress* progress,
                             const DecodeSplit& split);
// dataToAudioFile with a split of its own, which FLAC's encoding takes in whole blocks of frames.
AudioOutcome dataToAudioFile(const std::string& source, const std::string& target, ConversionProgress* progress,
                             const DecodeSplit& split);
