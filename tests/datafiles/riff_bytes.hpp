#pragma once
// Little-endian fields and RIFF chunks, for the tests and seed corpora that build WAV files by hand.

#include "scratch_folder.hpp"

#include <cstddef>
#include <cstdint>

inline void putU16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

inline void putU32(Bytes& bytes, std::uint32_t value)
{
    putU16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
    putU16(bytes, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint32_t u32At(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes.at(offset)) | static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 |
           static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24;
}

inline void setU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
}

// A chunk's id, size and content, with the pad byte an odd size takes.
inline Bytes chunk(const char* id, const Bytes& content)
{
    Bytes bytes(id, id + 4);
    putU32(bytes, static_cast<std::uint32_t>(content.size()));
    bytes.insert(bytes.end(), content.begin(), content.end());
    if (content.size() % 2 == 1)
        bytes.push_back(0);
    return bytes;
}
