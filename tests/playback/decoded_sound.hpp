#pragma once
// All of a sound file, decoded as Audio to Data decodes it: what playback must reproduce.

#include "datafiles/sound_file_reader.hpp"

#include "data_files.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

inline Samples decodedSound(const std::string& path)
{
    SoundFileReader reader;
    EXPECT_TRUE(reader.open(path)) << path;
    Samples samples(static_cast<std::size_t>(reader.sampleCount()));
    samples.resize(static_cast<std::size_t>(reader.read(samples.data(), samples.size())));
    return samples;
}
