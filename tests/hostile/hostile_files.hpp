#pragma once
// Valid data files built byte by byte here, without the program's own helpers, and the words
// the tests print for outcomes.

#include "data_file_oracle.hpp"
#include "scratch_folder.hpp"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

// What a target held before a conversion; a failed conversion must leave exactly this.
extern const Bytes kPreviousTarget;

// Neighbouring pixels differ in every channel and alpha takes many values.
Bytes knownPixels(std::size_t pixelCount);
Bytes imageDataFile(std::uint32_t width, std::uint32_t height, const Bytes& pixels);

// Samples that use the whole signed range, so a swapped byte or a lost sign shows.
Samples knownSamples(std::size_t count);
Bytes audioDataFile(std::uint32_t sampleRate, std::uint32_t channelCount, const Samples& samples);

std::set<std::string> entriesOf(const ScratchFolder& folder);

void PrintTo(ImageOutcome outcome, std::ostream* out);
void PrintTo(AudioOutcome outcome, std::ostream* out);
