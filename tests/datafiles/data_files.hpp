#pragma once
// The two data files built byte by byte here, without the program's own helpers, and what the
// data file tests share: a target's previous content, known samples, folder listings and the
// names printed for outcomes.

#include "scratch_folder.hpp"

#include "datafiles/audio_data.hpp"
#include "datafiles/image_data.hpp"

#include <SFML/Config.hpp>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using Samples = std::vector<sf::Int16>;

// What a target held before a conversion; a failed conversion must leave exactly this.
extern const Bytes kPreviousTarget;

Bytes imageDataFile(std::uint32_t width, std::uint32_t height, const Bytes& pixels);
Bytes audioDataFile(std::uint32_t sampleRate, std::uint32_t channelCount, const Samples& samples);

// The extremes and both signs first, then a spread over every byte value, so a swapped or shifted
// byte or a lost sign shows.
Samples knownSamples(std::size_t count);

// Every file and folder in the scratch folder, so a test sees any temporary file left behind.
std::set<std::string> entriesOf(const ScratchFolder& folder);

void PrintTo(ImageOutcome outcome, std::ostream* out);
void PrintTo(AudioOutcome outcome, std::ostream* out);
