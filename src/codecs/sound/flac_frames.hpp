#pragma once
// FLAC frames as bytes: a fixed-block-size frame given another frame number, with its header's
// CRC-8 and its CRC-16 made anew, and STREAMINFO's fields set in place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// False when the bytes do not hold a fixed-block-size frame header.
bool renumberFlacFrame(const unsigned char* frame, std::size_t size, std::uint64_t number,
                       std::vector<unsigned char>& renumbered);

// The STREAMINFO fields a stream joined from segments learns only at the end; streamStart holds
// the file's first 42 bytes ("fLaC", the block's header, STREAMINFO).
void setFlacStreamInfo(unsigned char* streamStart, std::uint32_t minFrameBytes, std::uint32_t maxFrameBytes,
                       std::uint64_t frameCount, const std::array<unsigned char, 16>& md5);

constexpr std::size_t kFlacStreamStartBytes = 42;
