#include "batch.hpp"

#include "codecs/sound/sound_formats.hpp"
#include "datafiles/audio_data.hpp"
#include "datafiles/image_data.hpp"
#include "datafiles/outcome_text.hpp"
#include "io/stop_signals.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/System/Err.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Result {
    bool ok;
    std::string message;  // for a failure: the words the window shows, or the reason
    bool cancelled = false;
};

Result convert(const ConvertRequest& request, const Conversion& conversion, ConversionProgress* progress)
{
    const bool encrypt = request.direction == Direction::Encrypt;
    if (request.kind == MediaKind::Image) {
        const ImageDataOptions& options = request.imageOptions;
        const ImageOutcome outcome = encrypt ? imageFileToDataWith(options, conversion.source, conversion.target, progress)
                                             : dataToImageFileWith(options, conversion.source, conversion.target, progress);
        std::string message = imageOutcomeText(outcome);
        if (*imageOutcomeReason(outcome))
            message += std::string(" (") + imageOutcomeReason(outcome) + ")";
        return {succeeded(outcome), message, outcome == ImageOutcome::Cancelled};
    }
    SoundShortfall shortfall;
    const AudioOutcome outcome = encrypt ? audioFileToDataWithShortfall(conversion.source, conversion.target, progress, shortfall)
                                         : dataToAudioFile(conversion.source, conversion.target, progress);
    if (outcome == AudioOutcome::SourceCutShort)
        return {false, soundCutText(shortfall)};
    return {succeeded(outcome), audioOutcomeReason(outcome), outcome == AudioOutcome::Cancelled};
}

// Takes SFML's diagnostics: our one line per failed file says what went wrong, and SFML's shared
// error stream is not safe to write from several conversions at once. Keeps no state.
struct DiscardBuffer : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
};

// SFML registers its sound readers and writers on first use without a lock; do that once here,
// before any worker thread can race on it.
void registerSoundCodecs()
{
    registerSoundFormats();
    sf::InputSoundFile probe;
    probe.openFromFile("");
}

// What one worker is converting, for the progress line.
struct WorkerSlot {
    static constexpr std::size_t kIdle = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> conversion{kIdle};  // index into the request's conversions
    ConversionProgress progress;
};

// Files done of all, then the earliest file still running and its percent.
void printProgressLine(const ConvertRequest& request, const std::vector<WorkerSlot>& slots, std::size_t done)
{
    std::size_t current = WorkerSlot::kIdle;
    const WorkerSlot* slot = nullptr;
    for (const WorkerSlot& candidate : slots) {
        const std::size_t index = candidate.conversion.load();
        if (index < current) {
            current = index;
            slot = &candidate;
        }
    }
    std::fprintf(stderr, "\r\033[K%zu/%zu done", done, request.conversions.size());
    if (slot) {
        const std::uint64_t total = slot->progress.total.load(std::memory_order_relaxed);
        const std::uint64_t units = std::min(slot->progress.done.load(std::memory_order_relaxed), total);
        std::fprintf(stderr, ", %s %d %%", request.conversions[current].source.c_str(),
                     total > 0 ? static_cast<int>(units * 100 / total) : 0);
    }
    std::fflush(stderr);
}

}  // namespace

int runConversions(const ConvertRequest& request)
{
    // A stop request cancels what runs and starts nothing more; the temporary files go with the
    // cancelled conversions, the targets finished stay.
    watchStopSignals();
    static DiscardBuffer discard;
    sf::err().rdbuf(&discard);
    if (request.kind == MediaKind::Audio)
        registerSoundCodecs();
    const std::size_t total = request.conversions.size();
    const bool showProgress = !request.quiet && isatty(STDERR_FILENO);
    const std::size_t threads = std::min<std::size_t>(request.jobs, total);
    std::vector<WorkerSlot> slots(threads);
    std::atomic<std::size_t> next{0};
    std::size_t done = 0, failed = 0, stopped = 0, workersLeft = threads;
    std::mutex outputMutex;
    std::condition_variable allDone;

    auto worker = [&](WorkerSlot& slot) {
        for (std::size_t i = next++; i < total && !stopSignalReceived(); i = next++) {
            const Conversion& conversion = request.conversions[i];
            slot.progress.done = 0;
            slot.progress.total = 0;
            slot.conversion = i;
            const Result result = convert(request, conversion, &slot.progress);
            slot.conversion = WorkerSlot::kIdle;
            std::lock_guard<std::mutex> lock(outputMutex);
            ++done;
            if (showProgress)
                std::fputs("\r\033[K", stderr);
            if (result.cancelled && stopSignalReceived()) {
                ++stopped;  // said once for all at the end
            } else if (!result.ok) {
                ++failed;
                std::fprintf(stderr, "%s: %s\n", conversion.source.c_str(), result.message.c_str());
            } else if (request.verbose) {
                std::printf("%s -> %s\n", conversion.source.c_str(), conversion.target.c_str());
                std::fflush(stdout);
            }
            if (showProgress)
                printProgressLine(request, slots, done);
        }
        std::lock_guard<std::mutex> lock(outputMutex);
        --workersLeft;
        allDone.notify_all();
    };

    // A few times a second while the workers run: a stop request passed on to every conversion,
    // and the progress line rewritten.
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(outputMutex);
        while (workersLeft > 0) {
            if (stopSignalReceived())
                for (WorkerSlot& slot : slots)
                    slot.progress.cancelRequested.store(true, std::memory_order_relaxed);
            if (showProgress)
                printProgressLine(request, slots, done);
            allDone.wait_for(lock, std::chrono::milliseconds(100));
        }
    });
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker, std::ref(slots[t]));
    worker(slots[0]);
    for (std::thread& thread : pool)
        thread.join();
    watcher.join();
    const int stopSignal = stopSignalReceived();
    if (showProgress)
        std::fprintf(stderr, "\r\033[K%zu/%zu converted, %zu failed\n", done - stopped, total, failed);
    if (stopSignal) {
        std::fprintf(stderr, "orvantis-kelmrane-convert: stopped by a signal; nothing half written is left\n");
        std::fflush(stdout);
        endByStopSignal(stopSignal);
    }
    return failed == 0 ? 0 : 1;
}
