#pragma once
// Data to Audio to FLAC in segments at once: one libFLAC encoder per segment, each reading its part
// of the data file and numbering its frames from the segment's first; the segments' frames are
// then joined behind the first's STREAMINFO, which gets the whole stream's length, frame sizes and
// MD5. The stream is one a single encoder could have written.

#include "audio_data.hpp"

#include <cstdint>
#include <string>

struct DataRecording {
    std::string path;  // the data file
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint64_t frameCount = 0;
};

// The segments a recording this long takes; 1 writes it with one encoder.
unsigned flacSegmentsFor(std::uint64_t frameCount, unsigned segments, std::uint64_t minSegmentFrames);

AudioOutcome writeFlacInSegments(const DataRecording& recording, const std::string& temporary,
                                 const std::string& target, unsigned segments, ConversionProgress* progress);
