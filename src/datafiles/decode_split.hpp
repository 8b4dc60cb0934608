#pragma once
// How a long recording is split into segments worked on at once: Audio to Data decodes FLAC, Ogg
// Vorbis and Ogg Opus with a decoder per segment, each seeking to its start and writing at its place
// in the data file; Data to Audio encodes FLAC with an encoder per segment. For FLAC and Vorbis the
// samples are those a single decoder gives: whatever a segment cannot do exactly (a failed seek, a
// stream libFLAC or libvorbisfile reports a fault in) sends the whole file through one decoder.
// Opus's segments differ from one decoder's by at most a step (see opus_to_data.hpp).

#include "audio_data.hpp"
#include "written_file.hpp"

#include <cstdint>
#include <string>

struct DecodeSplit {
    unsigned segments = 1;                  // at most this many at once; 1 decodes sequentially
    std::uint64_t minSegmentFrames = 1;     // a shorter recording takes fewer segments
    // Opus, whose segments begin a little apart from what one decoder gives, is cut every this
    // many frames (5.5 s) whatever the number at once, even 1, so a file gives the same data file
    // on every machine; a recording no longer than one segment is decoded sequentially.
    std::uint64_t fixedSegmentFrames = std::uint64_t{1} << 18;
};

// One segment per core, none shorter than a few seconds of sound.
DecodeSplit defaultDecodeSplit();

// audioFileToData with a split of its own, as the tests force one on short files; `written`, when
// given, takes what a successful conversion wrote.
AudioOutcome audioFileToData(const std::string& source, const std::string& target, ConversionProgress* progress,
                             const DecodeSplit& split, WrittenFile* written = nullptr,
                             SoundShortfall* shortfall = nullptr);
// dataToAudioFile with a split of its own, which FLAC's encoding takes in whole blocks of frames.
AudioOutcome dataToAudioFile(const std::string& source, const std::string& target, ConversionProgress* progress,
                             const DecodeSplit& split, WrittenFile* written = nullptr);
