// Audio to Data on any bytes: WAV through our reader, FLAC and Ogg Vorbis through SFML's. The
// outcome is one a sound file can end in, a written data file has an accepted header and whole
// samples, a WAV gives no more samples than its bytes hold, a failure leaves the target as it
// was, and no temporary file stays.

#include "data_file_oracle.hpp"
#include "fuzz_check.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool allowed(AudioOutcome outcome)
{
    return outcome == AudioOutcome::DataWritten || outcome == AudioOutcome::SourceNotAudio ||
           outcome == AudioOutcome::SourceCutShort || outcome == AudioOutcome::FormatRefused;
}

bool isRiffWave(const Bytes& input)
{
    return input.size() >= 12 && std::memcmp(input.data(), "RIFF", 4) == 0 &&
           std::memcmp(input.data() + 8, "WAVE", 4) == 0;
}

void checkDataFile(const std::string& path, const Bytes& input)
{
    const Bytes data = readBytes(path);
    if (data.size() < 8 || (data.size() - 8) % 2 != 0)
        fuzzFailure("the data file is not a header and whole samples");
    // The decoder's samples are kept as they come, an incomplete last frame too (only the way back
    // drops it), so a single sample is enough here.
    Bytes oneFrame(data.begin(), data.begin() + 8);
    oneFrame.resize(8 + 2 * std::clamp<std::size_t>(headerField(data, 4), 1, 9), 0);
    if (data.size() == 8 || !audioFormatIsAccepted(oneFrame))
        fuzzFailure("the data file's header was not one to accept");
    // The narrowest WAV sample is one byte: a WAV cannot give more samples than it has bytes.
    if (isRiffWave(input) && (data.size() - 8) / 2 > input.size())
        fuzzFailure("more samples than the WAV file's bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(data, data + size);
    convertToEach(
        input, {"dat"}, AudioOutcome::DataWritten, audioFileToData,
        [](AudioOutcome outcome, const std::string&) { return allowed(outcome); },
        [&](const std::string& target, const std::string&) { checkDataFile(target, input); });
    return 0;
}
