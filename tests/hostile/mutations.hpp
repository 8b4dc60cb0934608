#pragma once
// Damaged copies of a valid file, the way lodepng's own tests damage theirs: at chosen positions
// each byte is inverted, has one bit flipped, is zeroed or set to 0xFF, and the file is cut there.

#include "scratch_folder.hpp"

#include <cstddef>
#include <string>
#include <vector>

struct Mutation {
    std::string name;  // what was done where, for the failure message
    Bytes bytes;
};

// Every byte of the first headerBytes, then every stride-th byte after them and the last byte.
std::vector<std::size_t> damagedPositions(std::size_t fileSize, std::size_t headerBytes, std::size_t stride);

// The twelve damages of one position (eleven changed bytes and the cut), in that order.
std::vector<Mutation> mutationsAt(const Bytes& original, std::size_t position);

// Every mutation of every position in turn; damages that leave the file as it was are dropped.
std::vector<Mutation> allMutations(const Bytes& original, const std::vector<std::size_t>& positions);

// The little-endian 32-bit size field at each offset set to values near and past any file's end.
std::vector<Mutation> hugeSizeFields(const Bytes& original, const std::vector<std::size_t>& offsets);
