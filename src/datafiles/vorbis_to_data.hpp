#pragma once
// Audio to Data from an Ogg Vorbis file by libvorbisfile itself, in segments at once where the
// recording is long enough and seeks in it are exact; the samples are those SFML's reader gave.

#include "audio_data.hpp"
#include "decode_split.hpp"

#include <optional>
#include <string>

// Nothing when this is not a file for it (not starting "OggS", or libvorbisfile does not take it):
// the caller reads it as before. temporary names the file written, once there is one.
std::optional<AudioOutcome> vorbisFileToData(const std::string& source, const std::string& target,
                                             std::string& temporary, ConversionProgress* progress,
                                             const DecodeSplit& split, SoundShortfall& shortfall);
