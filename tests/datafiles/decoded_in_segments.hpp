#pragma once
// A sound file's data file decoded with a given split, and how the conversion ended: what the
// segmented decoders' tests compare against one decoder from the start.

#include "data_files.hpp"
#include "scratch_folder.hpp"

#include "datafiles/decode_split.hpp"

#include <cstdio>
#include <string>

struct Decoded {
    AudioOutcome outcome;
    Bytes data;
};

inline Decoded toData(const ScratchFolder& folder, const std::string& source, const DecodeSplit& split)
{
    const std::string target = folder.path("out.dat");
    std::remove(target.c_str());
    const AudioOutcome outcome = audioFileToData(source, target, nullptr, split);
    return {outcome, readBytes(target)};
}
