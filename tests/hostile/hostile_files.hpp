#pragma once
// Pixels the damaged files are made of; the data files themselves come from data_files.hpp.

#include "data_file_oracle.hpp"
#include "data_files.hpp"

#include <cstddef>

// Neighbouring pixels differ in every channel and alpha takes many values.
Bytes knownPixels(std::size_t pixelCount);
