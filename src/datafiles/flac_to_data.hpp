#pragma once
// Audio to Data from a FLAC file by libFLAC itself, in segments at once where the recording is long
// enough. A 16-bit stream's samples are checked against the MD5 its STREAMINFO carries.

#include "audio_data.hpp"
#include "decode_split.hpp"

#include <optional>
#include <string>

// Nothing when this is not a file for it (not starting "fLaC", no total length, a sample depth
// SFML's reader has no case for): the caller reads it as before. temporary names the file written,
// once there is one.
std::optional<AudioOutcome> flacFileToData(const std::string& source, const std::string& target,
                                           std::string& temporary, ConversionProgress* progress,
                                           const DecodeSplit& split, SoundShortfall& shortfall);
