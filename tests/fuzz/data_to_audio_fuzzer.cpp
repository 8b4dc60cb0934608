// Data to Audio on any bytes: the outcome is one the header allows, a written sound holds what
// the header declares, a failure leaves the target as it was, and no temporary file stays.

#include "data_file_oracle.hpp"
#include "fuzz_check.hpp"

#include <SFML/Audio/InputSoundFile.hpp>

#include <cstdint>
#include <string>

namespace {

bool allowed(AudioOutcome outcome, const Bytes& input, const std::string& extension)
{
    if (input.size() < 8)
        return outcome == AudioOutcome::HeaderTooShort;
    if (!audioFormatIsAccepted(input))
        return outcome == AudioOutcome::FormatRefused;
    // The WAV writer takes every accepted rate; FLAC and Vorbis refuse some.
    if (extension == "wav")
        return outcome == AudioOutcome::SoundWritten;
    return outcome == AudioOutcome::SoundWritten || outcome == AudioOutcome::TargetNotWritable;
}

void checkSound(const std::string& path, const std::string& extension, const Bytes& input)
{
    sf::InputSoundFile sound;
    if (!sound.openFromFile(path))
        fuzzFailure("the written ." + extension + " does not open");
    const std::uint64_t count = wholeFrameSamples(input);
    if (sound.getSampleRate() != headerField(input, 0) || sound.getChannelCount() != headerField(input, 4) ||
        sound.getSampleCount() != count)
        fuzzFailure("the written ." + extension + " declares another format or length");
    if (extension == "ogg")
        return;
    Samples samples(count);
    if (sound.read(samples.data(), count) != count || samples != samplesAfterHeader(input, count))
        fuzzFailure("the written ." + extension + " holds other samples");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(data, data + size);
    convertToEach(
        input, {"wav", "flac", "ogg"}, AudioOutcome::SoundWritten, dataToAudioFile,
        [&](AudioOutcome outcome, const std::string& extension) { return allowed(outcome, input, extension); },
        [&](const std::string& target, const std::string& extension) { checkSound(target, extension, input); });
    return 0;
}
