#pragma once
// How a long recording is split into segments worked on at once: Audio to Data decodes FLAC and
// Ogg Vorbis with a decoder per segment, each seeking to its start and writing at its place in the
// data file; Data to Audio encodes FLAC with an encoder per segment. The samples are those a single
// decoder gives: whatever a segment cannot do exactly (a failed seek, a stream libFLAC or
// libvorbisfile reports a fault in) sends the whole file through one decoder.

#include "audio_data.hpp"
#include "written_file.hpp"

#include <cstdint>
#include <string>

struct DecodeSplit {
    unsigned segments = 1;                  // at most this many at once; 1 decodes sequentially
    std::uint64_t minSegmentFrames = 1;     // a shorter recording takes fewer segments
};

// One segment per core, none shorter than a few seconds of sound.
DecodeSplit defaultDecodeSplit();

// audioFileToData with a split of its own, as the tests force one on short files; `written`, when
// given, takes what a successful conversion wrote.
AudioOutcome audioFileToData(const std::string& source, const std::string& target, ConversionProgress* progress,
                             const DecodeSplit& split, WrittenFile* written = nullptr);
// dataToAudioFile with a split of its own, which FLAC's encoding takes in whole blocks of frames.
AudioOutcome dataToAudioFile(const std::string& source, const std::string& target, ConversionProgress* progress,
                             const DecodeSplit& split, WrittenFile* written = nullptr);
