// Streams an audio data file from a FILE*, as a game streams music, and prints its rate, channel
// count, frames and every sample.
#include <orvantis_kelmrane/data_file.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::error_code error;
    const auto bytes = std::filesystem::file_size(argv[1], error);
    std::FILE* file = std::fopen(argv[1], "rb");
    if (error || !file)
        return 2;
    ok_data_audio audio;
    const ok_data_result result = ok_data_read_audio_file(file, bytes, &audio);
    if (result != OK_DATA_OK) {
        std::printf("%s\n", ok_data_result_text(result));
        return 1;
    }
    std::printf("%u Hz, %u channels, %llu frames\n", static_cast<unsigned>(audio.sample_rate),
                static_cast<unsigned>(audio.channel_count), static_cast<unsigned long long>(audio.frame_count));
    std::vector<unsigned char> scratch(2);
    std::int16_t sample = 0;
    for (std::uint64_t i = 0; i < audio.sample_count; ++i) {
        if (ok_data_read_samples(file, &audio, i, 1, scratch.data(), &sample) != OK_DATA_OK)
            return 1;
        std::printf("%d ", sample);
    }
    std::printf("\n");
    std::fclose(file);
    return 0;
}
