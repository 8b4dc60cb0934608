// ok-bench-image SIZE OUT.ppm: a photo-like test picture, the same on every run: soft fractal
// colour fields under a fine grain, so that it compresses about as badly as a photograph does.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 3;
constexpr int kMaxOctaves = 16;
// Each finer octave keeps this share of the one before: detail down to the pixels, as in a photo.
constexpr float kPersistence = 0.62f;

// A repeatable value in [0, 1) for a point of a lattice.
float lattice(std::uint32_t x, std::uint32_t y, std::uint32_t salt)
{
    std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

int main(int argc, char** argv)
{
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16) {
        std::fputs("usage: ok-bench-image SIZE OUT.ppm\n", stderr);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "P6\n" << size << ' ' << size << "\n255\n";

    // Octaves from a quarter of the picture down to cells of two pixels.
    int octaves = 0;
    float total = 0.0f;
    for (float amplitude = 1.0f; octaves < kMaxOctaves && (size >> (2 + octaves)) >= 2; ++octaves) {
        total += amplitude;
        amplitude *= kPersistence;
    }

    std::vector<unsigned char> row(static_cast<std::size_t>(size) * kChannels);
    // For the row being drawn: each octave's lattice, already blended between its two lattice rows.
    std::vector<float> columns[kChannels][kMaxOctaves];
    for (int y = 0; y < size; ++y) {
        for (int c = 0; c < kChannels; ++c) {
            for (int o = 0; o < octaves; ++o) {
                const int cell = size >> (2 + o);
                const float t = smooth(static_cast<float>(y % cell) / cell);
                const auto ly = static_cast<std::uint32_t>(y / cell);
                std::vector<float>& line = columns[c][o];
                line.resize(static_cast<std::size_t>(size / cell + 2));
                for (std::size_t lx = 0; lx < line.size(); ++lx) {
                    const auto salt = static_cast<std::uint32_t>(c * kMaxOctaves + o);
                    const float top = lattice(static_cast<std::uint32_t>(lx), ly, salt);
                    const float bottom = lattice(static_cast<std::uint32_t>(lx), ly + 1, salt);
                    line[lx] = top + (bottom - top) * t;
                }
            }
        }
        for (int x = 0; x < size; ++x) {
            for (int c = 0; c < kChannels; ++c) {
                float value = 0.0f;
                float amplitude = 1.0f / total;
                for (int o = 0; o < octaves; ++o, amplitude *= kPersistence) {
                    const int cell = size >> (2 + o);
                    const std::vector<float>& line = columns[c][o];
                    const float t = smooth(static_cast<float>(x % cell) / cell);
                    const float left = line[static_cast<std::size_t>(x / cell)];
                    const float right = line[static_cast<std::size_t>(x / cell + 1)];
                    value += amplitude * (left + (right - left) * t);
                }
                const float grain = lattice(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                            static_cast<std::uint32_t>(100 + c)) - 0.5f;
                // Stretched: the sum of the octaves stays close to its middle.
                const float level = 128.0f + 600.0f * (value - 0.5f) + 10.0f * grain;
                row[static_cast<std::size_t>(x) * kChannels + c] =
                    static_cast<unsigned char>(std::clamp(level, 0.0f, 255.0f));
            }
        }
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    out.close();
    return out ? 0 : 1;
}
