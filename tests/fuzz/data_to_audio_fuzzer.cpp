// Data to Audio on any bytes: the outcome is one the header allows, a written sound holds what
// the header declares, a failure leaves the target as it was, and no temporary file stays.

#include "data_file_oracle.hpp"
#include "fuzz_folder.hpp"

#include <SFML/Audio/InputSoundFile.hpp>

#include <cstdint>
#include <string>

namespace {

const Bytes kPrevious{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};

bool allowed(AudioOutcome outcome, const Bytes& input, const std::string& extension)
{
    if (input.size() < 8)
        return outcome == AudioOutcome::HeaderTooShort;
    if (!audioFormatIsAccepted(input))
        return outcome == AudioOutcome::FormatRefused;
    // The WAV writer takes every accepted rate; FLAC and Vorbis refuse some.
    if (extension == "wav")
        return outcome == AudioOutcome::Decrypted;
    return outcome == AudioOutcome::Decrypted || outcome == AudioOutcome::TargetNotWritable;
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
    static const FuzzFolder folder;
    const std::string source = folder.path("input.dat");
    writeFile(source, data, size);
    for (const std::string extension : {"wav", "flac", "ogg"}) {
        const std::string target = folder.path("out." + extension);
        writeFile(target, kPrevious.data(), kPrevious.size());

        const AudioOutcome outcome = dataToAudioFile(source, target);

        if (!allowed(outcome, input, extension))
            fuzzFailure("outcome " + std::to_string(static_cast<int>(outcome)) + " for ." + extension);
        if (outcome == AudioOutcome::Decrypted)
            checkSound(target, extension, input);
        else if (readFile(target) != kPrevious)
            fuzzFailure("a failed conversion changed the target ." + extension);
        if (folder.entries() != "input.dat out." + extension)
            fuzzFailure("left in the folder: " + folder.entries());
        std::remove(target.c_str());
    }
    return 0;
}
