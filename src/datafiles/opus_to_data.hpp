#pragma once
// Audio to Data from a long Ogg Opus file, decoded in segments at once. Opus decoders carry state
// from packet to packet, so a segment's first samples differ a little from what one decoder from
// the start gives: each segment is decoded from 80 ms before it (the pre-roll a seek needs to
// converge), and the segments are cut at the same frames whatever the number of cores, so one file
// always gives the same data file.

#include "audio_data.hpp"
#include "decode_split.hpp"

#include <cstdint>
#include <optional>
#include <string>

// Nothing when the file is not one for segments (not Ogg Opus that opusfile takes as one whole
// stream, or no longer than one segment) or a segment met a fault: the caller then reads it with
// the sound reader, from the start. The segments are split.fixedSegmentFrames long (the last takes
// the rest), split.segments decoded at once. temporary names the file written, once there is one.
std::optional<AudioOutcome> opusFileToData(const std::string& source, const std::string& target,
                                           std::string& temporary, ConversionProgress* progress,
                                           const DecodeSplit& split, SoundShortfall&);

// How many segments of segmentFrames a recording of frameCount frames is cut into.
std::uint64_t opusSegmentCount(std::uint64_t frameCount, std::uint64_t segmentFrames);
