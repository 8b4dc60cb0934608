#pragma once
// Sizes and lengths as every line of ours shows them: the preview, the result line, `info`.

#include <cstdint>
#include <string>

// 1 byte, 512 bytes, 12.3 KiB, 4.0 MiB, 1.5 GiB.
std::string byteCountText(std::uint64_t bytes);
// 3:12, or 1:02:03 from an hour on.
std::string durationText(std::uint64_t frames, std::uint32_t sampleRate);
// in 0.34 s
std::string secondsText(double seconds);
