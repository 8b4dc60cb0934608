#pragma once
// The preview's facts as the lines the window shows, first line first.

#include "preview_facts.hpp"

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> previewLines(const PreviewFacts& facts);
// The first of them: what the file is, without its size, problem or other reading.
std::vector<std::string> kindLines(const PreviewFacts& facts);

// 3:12, or 1:02:03 from an hour on.
std::string durationText(std::uint64_t frames, std::uint32_t sampleRate);
// 512 bytes, 12.3 KiB, 4.0 MiB, 1.5 GiB.
std::string byteCountText(std::uint64_t bytes);
