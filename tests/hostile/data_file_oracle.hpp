#pragma once
// What the conversions of a data file must end with, read from the bytes alone, as the data
// files' layout defines it; shared by the corruption tests and the fuzz targets.

#include "data_files.hpp"
#include "datafiles/audio_data.hpp"
#include "datafiles/image_data.hpp"

#include <SFML/Config.hpp>

#include <cstdint>
#include <vector>

// The largest width x height Data to Image takes: width x height x 4 fits in 32 bits.
constexpr std::uint64_t kLargestPixelCount = 0xFFFFFFFFu / 4;

// The little-endian field at offset; a field the bytes are too short for reads as 0.
std::uint32_t headerField(const Bytes& bytes, std::size_t offset);

std::uint64_t declaredPixelCount(const Bytes& imageData);
// ImageWritten, HeaderTooLarge or ImageNotSaved, for an encoder that takes every size.
ImageOutcome expectedImageOutcome(const Bytes& imageData);
// The pixels the image must hold: the bytes after the header, zeros where the file ends.
Bytes declaredPixels(const Bytes& imageData);

// The samples of whole frames the file holds: a trailing odd byte and an incomplete frame drop.
std::uint64_t wholeFrameSamples(const Bytes& audioData);
// A channel count SFML has a format for, a rate, a sample, and a byte rate within 32 bits.
bool audioFormatIsAccepted(const Bytes& audioData);
// The little-endian samples after the 8-byte header.
Samples samplesAfterHeader(const Bytes& audioData, std::size_t count);
