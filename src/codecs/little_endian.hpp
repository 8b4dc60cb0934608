#pragma once
// Little-endian fields of our data files and of the files our codecs read and write, whatever the
// host; read and written byte by byte so no struct layout or host order leaks into the files.

#include <cstdint>

inline void putU16le(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

inline std::uint16_t getU16le(const unsigned char* in)
{
    return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

inline void putU32le(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

inline std::uint32_t getU32le(const unsigned char* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}
