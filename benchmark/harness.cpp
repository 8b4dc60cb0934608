// ok-bench: runs one job in this process, timed by Google Benchmark, so that the process's peak
// memory is that job's. The jobs are our four conversions and, beneath them, what they cannot do
// without: the codec's decode or encode alone (our image decoders and encoders, for WAV our own
// reader and writer, for FLAC and Ogg Vorbis one libFLAC or libvorbisfile decoder, for MP3 our
// libmpg123 reader, libFLAC's encoder and SFML's Ogg writer), and plain file reads and writes of the same byte
// counts; and SFML's image loader and writer, which the image conversions used before.
//
//   ok-bench [--benchmark_format=json ...] JOB ARGS...
//     image-to-data SRC DST   data-to-image SRC DST   audio-to-data SRC DST   data-to-audio SRC DST
//     image-to-data-flipped SRC DST   data-to-image-fastest SRC DST (lossless WebP at effort 0)
//     image-load SRC          image-save DATA DST     sound-read SRC          sound-write DATA DST
//     image-save-fastest DATA DST
//     sfml-image-load SRC     sfml-image-save DATA DST
//     read-bytes SRC          write-bytes COUNT DST   fresh-memory COUNT      idle
//     list-folder FOLDER      window-batch FOLDER OUT-DIR

#include "app/window_batch.hpp"
#include "batch/batch_listing.hpp"
#include "batch/batch_targets.hpp"
#include "codecs/image/image_decoder.hpp"
#include "codecs/image/image_encoder.hpp"
#include "codecs/little_endian.hpp"
#include "io/open_file.hpp"
#include "codecs/sound/flac_decode_libflac.hpp"
#include "codecs/sound/flac_encode_libflac.hpp"
#include "codecs/sound/sound_formats.hpp"
#include "codecs/sound/vorbis_decode_libvorbisfile.hpp"
#include "codecs/sound/wav_decode.hpp"
#include "codecs/sound/wav_encode.hpp"
#include "datafiles/audio_data.hpp"
#include "datafiles/image_data.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Sleep.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Job = std::function<void(benchmark::State&)>;

// The plain I/O floor moves bytes in blocks of this size, as our image conversion writes them.
constexpr std::uint64_t kIoBlockBytes = std::uint64_t{4} << 20;

// The decode floor reads samples in blocks this large: big enough that the block size costs nothing.
constexpr std::uint64_t kSoundReadBlock = std::uint64_t{1} << 20;

// A data file's header and payload, read whole: the setup of the encode floors.
struct DataFile {
    std::uint32_t first = 0;   // width, or sample rate
    std::uint32_t second = 0;  // height, or channel count
    std::vector<char> payload;
};

DataFile readDataFile(const std::string& path)
{
    DataFile data;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff length = in.tellg();
    if (length < 8)
        return data;
    in.seekg(0);
    unsigned char header[8];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    data.first = getU32le(header);
    data.second = getU32le(header + 4);
    data.payload.resize(static_cast<std::size_t>(length - 8));
    in.read(data.payload.data(), static_cast<std::streamsize>(data.payload.size()));
    return data;
}

template <typename Outcome>
void check(benchmark::State& state, Outcome outcome, Outcome success)
{
    if (outcome != success)
        state.SkipWithError("the conversion failed");
}

Job imageToData(const std::string& source, const std::string& target)
{
    return [=](benchmark::State& state) {
        for (auto _ : state)
            check(state, imageFileToData(source, target), ImageOutcome::DataWritten);
    };
}

// Image to Data with --flip-y: the rows written at their place from the end of the file.
Job imageToDataFlipped(const std::string& source, const std::string& target)
{
    ImageDataOptions flipped;
    flipped.flipY = true;
    return [=](benchmark::State& state) {
        for (auto _ : state)
            check(state, imageFileToDataWith(flipped, source, target), ImageOutcome::DataWritten);
    };
}

Job dataToImage(const std::string& source, const std::string& target)
{
    return [=](benchmark::State& state) {
        for (auto _ : state)
            check(state, dataToImageFile(source, target), ImageOutcome::ImageWritten);
    };
}

// The converter's --effort 0: the fastest lossless WebP, larger than the default.
Job dataToImageFastest(const std::string& source, const std::string& target)
{
    ImageDataOptions fastest;
    fastest.effort = 0;
    return [=](benchmark::State& state) {
        for (auto _ : state)
            check(state, dataToImageFileWith(fastest, source, target), ImageOutcome::ImageWritten);
    };
}

Job audioToData(const std::string& source, const std::string& target)
{
    return [=](benchmark::State& state) {
        for (auto _ : state)
            check(state, audioFileToData(source, target), AudioOutcome::DataWritten);
    };
}

Job dataToAudio(const std::string& source, const std::string& target)
{
    return [=](benchmark::State& state) {
        for (auto _ : state)
            check(state, dataToAudioFile(source, target), AudioOutcome::SoundWritten);
    };
}

// Our decoder alone: every row is decoded and dropped.
Job imageLoad(const std::string& source)
{
    struct DiscardingSink final : ImageRowSink {
        bool start(std::uint32_t, std::uint32_t) override { return true; }
        bool putRow(std::uint32_t, const unsigned char* rgba) override
        {
            benchmark::DoNotOptimize(rgba);
            return true;
        }
    };
    return [=](benchmark::State& state) {
        for (auto _ : state) {
            DiscardingSink sink;
            if (decodeImageFile(source, sink) != DecodeResult::Decoded)
                state.SkipWithError("decoding failed");
        }
    };
}

// SFML's own loader, which Image to Data used before our decoders.
Job sfmlImageLoad(const std::string& source)
{
    return [=](benchmark::State& state) {
        for (auto _ : state) {
            sf::Image image;
            if (!image.loadFromFile(source))
                state.SkipWithError("loadFromFile failed");
            benchmark::DoNotOptimize(image.getPixelsPtr());
        }
    };
}

// The pixels are in memory before the clock starts; only our encoder, fed from them, is timed.
Job imageSave(const std::string& dataPath, const std::string& target, EncoderChoices choices = {})
{
    return [=](benchmark::State& state) {
        const DataFile data = readDataFile(dataPath);
        const ImageEncoder* encoder = encoderForExtension(std::filesystem::u8path(target).extension().u8string());
        if (data.payload.size() != std::uint64_t{data.first} * data.second * 4 || !encoder) {
            state.SkipWithError("not an image data file, or no encoder for the target");
            return;
        }
        const std::uint64_t rowBytes = std::uint64_t{data.first} * 4;
        const RowSource rows = [&](std::uint32_t first, std::uint32_t count, unsigned char* pixels) {
            std::memcpy(pixels, data.payload.data() + first * rowBytes, count * rowBytes);
            return true;
        };
        for (auto _ : state) {
            const FileHandle out = openFile(target, "wb");
            if (!out || !encoder->encode(out.get(), data.first, data.second, rows, choices))
                state.SkipWithError("encoding failed");
        }
    };
}

// SFML's own writer, which Data to Image used before our encoders: the image is in memory before
// the clock starts; only saveToFile is timed.
Job sfmlImageSave(const std::string& dataPath, const std::string& target)
{
    return [=](benchmark::State& state) {
        sf::Image image;
        {
            const DataFile data = readDataFile(dataPath);
            if (data.payload.size() != std::uint64_t{data.first} * data.second * 4) {
                state.SkipWithError("not an image data file");
                return;
            }
            image.create(data.first, data.second, reinterpret_cast<const sf::Uint8*>(data.payload.data()));
        }
        for (auto _ : state) {
            if (!image.saveToFile(target))
                state.SkipWithError("saveToFile failed");
        }
    };
}

bool isWavFile(const std::string& path)
{
    const FileHandle file = openFile(path, "rb");
    return file && looksLikeWav(file.get());
}

bool hasExtension(const std::string& path, const std::string& extension)
{
    return path.size() >= extension.size() &&
           path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

bool hasWavExtension(const std::string& path)
{
    return hasExtension(path, ".wav");
}

// Whole frames, in the blocks our conversion hands the encoder.
bool encodeFlac(FlacEncoder& encoder, const std::vector<sf::Int16>& samples, std::uint32_t channelCount)
{
    const std::uint64_t block = kSoundReadBlock - kSoundReadBlock % channelCount;
    const std::uint64_t whole = samples.size() - samples.size() % channelCount;
    for (std::uint64_t done = 0; done < whole; done += block)
        if (!encoder.write(samples.data() + done, std::min(block, whole - done)))
            return false;
    return encoder.finish();
}

// FLAC and Ogg Vorbis by one decoder of the library our conversion drives, from the first sample.
template <typename Decoder>
bool decodeWhole(const std::string& source, std::vector<sf::Int16>& block)
{
    const FileHandle file = openFile(source, "rb");
    Decoder decoder;
    if (!file || !decoder.open(file.get()))
        return false;
    while (decoder.read(block.data(), block.size()) > 0)
        benchmark::DoNotOptimize(block.data());
    return true;
}

Job soundRead(const std::string& source)
{
    const bool wav = isWavFile(source);
    const bool flac = hasExtension(source, ".flac");
    const bool ogg = hasExtension(source, ".ogg");
    registerSoundFormats();  // MP3 and Opus, which SFML's own readers do not take
    return [=](benchmark::State& state) {
        std::vector<sf::Int16> block(kSoundReadBlock);
        for (auto _ : state) {
            if ((flac && !decodeWhole<FlacDecoder>(source, block)) || (ogg && !decodeWhole<VorbisDecoder>(source, block))) {
                state.SkipWithError("decoding failed");
                break;
            }
            if (flac || ogg)
                continue;
            if (wav) {
                const FileHandle file = openFile(source, "rb");
                WavInput input;
                if (!file || !openWav(file.get(), input)) {
                    state.SkipWithError("openWav failed");
                    break;
                }
                while (readWavSamples(input, block.data(), block.size()) > 0)
                    benchmark::DoNotOptimize(block.data());
                continue;
            }
            sf::InputSoundFile input;
            if (!input.openFromFile(source)) {
                state.SkipWithError("openFromFile failed");
                break;
            }
            while (input.read(block.data(), block.size()) > 0)
                benchmark::DoNotOptimize(block.data());
        }
    };
}

// The samples are in memory before the clock starts; opening, writing and closing are timed.
Job soundWrite(const std::string& dataPath, const std::string& target)
{
    const bool wav = hasWavExtension(target);
    return [=](benchmark::State& state) {
        const DataFile data = readDataFile(dataPath);
        const std::uint64_t count = data.payload.size() / sizeof(sf::Int16);
        std::vector<sf::Int16> samples(count);
        std::copy_n(data.payload.data(), count * sizeof(sf::Int16), reinterpret_cast<char*>(samples.data()));
        for (auto _ : state) {
            if (wav) {
                FileHandle file = openFile(target, "wb");
                WavOutput output;
                if (!file || !startWav(file.get(), data.first, static_cast<std::uint16_t>(data.second), output) ||
                    !writeWavSamples(output, samples.data(), count) || !finishWav(output) ||
                    std::fclose(file.release()) != 0)
                    state.SkipWithError("writing the WAV file failed");
                continue;
            }
            if (hasExtension(target, ".flac")) {
                FileHandle file = openFile(target, "wb");
                FlacEncoder encoder;
                if (!file || !encoder.start(file.get(), data.first, data.second) ||
                    !encodeFlac(encoder, samples, data.second) || std::fclose(file.release()) != 0)
                    state.SkipWithError("writing the FLAC file failed");
                continue;
            }
            sf::OutputSoundFile output;
            if (!output.openFromFile(target, data.first, data.second)) {
                state.SkipWithError("openFromFile failed");
                break;
            }
            output.write(samples.data(), count);
        }
    };
}

Job readBytes(const std::string& source)
{
    return [=](benchmark::State& state) {
        std::unique_ptr<char[]> block(new char[kIoBlockBytes]);
        for (auto _ : state) {
            std::ifstream in(source, std::ios::binary);
            while (in.read(block.get(), kIoBlockBytes) || in.gcount() > 0)
                benchmark::DoNotOptimize(block.get());
        }
    };
}

// The bytes are in memory before the clock starts.
Job writeBytes(std::uint64_t count, const std::string& target)
{
    return [=](benchmark::State& state) {
        const std::vector<char> bytes(count, 'x');
        for (auto _ : state) {
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            for (std::uint64_t written = 0; written < count && out; written += kIoBlockBytes) {
                const std::uint64_t block = std::min(kIoBlockBytes, count - written);
                out.write(bytes.data() + written, static_cast<std::streamsize>(block));
            }
            out.close();
            if (!out)
                state.SkipWithError("writing failed");
        }
    };
}

// What a first touch of memory the process has not used yet costs on this machine: every job
// that allocates a whole image pays it.
Job freshMemory(std::uint64_t count)
{
    return [=](benchmark::State& state) {
        for (auto _ : state) {
            std::unique_ptr<char[]> bytes(new char[count]);
            std::memset(bytes.get(), 1, count);
            benchmark::DoNotOptimize(bytes.get());
        }
    };
}

// A folder listed as a drop or a typed folder lists it, for the Encrypt panel.
Job listFolder(const std::string& folder)
{
    return [=](benchmark::State& state) {
        for (auto _ : state) {
            std::atomic<bool> stop{false};
            std::atomic<std::size_t> seen{0};
            const BatchListing listing = listBatch({folder}, ListingKinds::MediaFiles, stop, seen);
            state.counters["files"] = static_cast<double>(listing.files.size());
            state.counters["entries"] = static_cast<double>(seen.load());
        }
    };
}

// A folder dropped on the Encrypt panel and converted into outDir as the window does it: its
// listing job and then its run, each on its own thread, looked at once a frame (the window draws
// at most 90 a second), with the request the window makes of them.
Job windowBatch(const std::string& folder, const std::string& outDir)
{
    return [=](benchmark::State& state) {
        const sf::Time frame = sf::milliseconds(11);
        for (auto _ : state) {
            BatchListingJob listing({folder}, ListingKinds::MediaFiles);
            while (!listing.finished())
                sf::sleep(frame);
            BatchRequest request;
            request.direction = Direction::Encrypt;
            request.jobs = std::max(1u, std::thread::hardware_concurrency());
            request.conversions = listingConversions(listing.listing(), outDir, "dat", "dat", nullptr);
            std::filesystem::create_directories(outDir);
            std::vector<std::uint64_t> sizes;
            for (const ListedFile& file : listing.listing().files)
                sizes.push_back(file.bytes);
            state.counters["workers"] = static_cast<double>(request.jobs);
            BatchRun run(std::move(request), std::move(sizes));
            while (!run.finished())
                sf::sleep(frame);
            if (run.failed() > 0)
                state.SkipWithError("a file of the batch failed");
            state.counters["files"] = static_cast<double>(run.converted());
            state.counters["bytes"] = static_cast<double>(run.bytesWritten());
        }
    };
}

// Loads the libraries and does nothing: the memory every job above starts from.
Job idle()
{
    return [](benchmark::State& state) {
        for (auto _ : state)
            benchmark::ClobberMemory();
    };
}

Job makeJob(const std::vector<std::string>& args)
{
    const std::string job = args.empty() ? std::string() : args[0];
    if (args.size() == 3) {
        if (job == "image-to-data")
            return imageToData(args[1], args[2]);
        if (job == "image-to-data-flipped")
            return imageToDataFlipped(args[1], args[2]);
        if (job == "data-to-image")
            return dataToImage(args[1], args[2]);
        if (job == "data-to-image-fastest")
            return dataToImageFastest(args[1], args[2]);
        if (job == "audio-to-data")
            return audioToData(args[1], args[2]);
        if (job == "data-to-audio")
            return dataToAudio(args[1], args[2]);
        if (job == "image-save")
            return imageSave(args[1], args[2]);
        if (job == "image-save-fastest") {
            EncoderChoices fastest;
            fastest.effort = 0;
            return imageSave(args[1], args[2], fastest);
        }
        if (job == "sfml-image-save")
            return sfmlImageSave(args[1], args[2]);
        if (job == "sound-write")
            return soundWrite(args[1], args[2]);
        if (job == "write-bytes")
            return writeBytes(std::stoull(args[1]), args[2]);
        if (job == "window-batch")
            return windowBatch(args[1], args[2]);
    }
    if (args.size() == 2) {
        if (job == "image-load")
            return imageLoad(args[1]);
        if (job == "sfml-image-load")
            return sfmlImageLoad(args[1]);
        if (job == "sound-read")
            return soundRead(args[1]);
        if (job == "read-bytes")
            return readBytes(args[1]);
        if (job == "list-folder")
            return listFolder(args[1]);
    }
    if (args.size() == 2 && job == "fresh-memory")
        return freshMemory(std::stoull(args[1]));
    if (args.size() == 1 && job == "idle")
        return idle();
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    // Takes the --benchmark_ flags and leaves the job's words.
    benchmark::Initialize(&argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const Job job = makeJob(args);
    if (!job) {
        std::fputs("usage: ok-bench [--benchmark_...] JOB ARGS... (the jobs are listed in harness.cpp)\n", stderr);
        return 2;
    }
    // One call per process: the driver repeats processes, so each run's peak memory is its own.
    benchmark::RegisterBenchmark(args[0].c_str(), job)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
