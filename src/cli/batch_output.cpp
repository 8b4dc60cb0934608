#include "batch_output.hpp"

#include "process/stop_signals.hpp"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Files done of all, then the earliest file still running and its percent.
void printProgressLine(const BatchRequest& request, const BatchProgress& progress, std::size_t done)
{
    std::fprintf(stderr, "\r\033[K%zu/%zu done", done, request.conversions.size());
    if (const std::optional<BatchProgress::Current> current = progress.current())
        std::fprintf(stderr, ", %s %d %%", request.conversions[current->conversion].source.c_str(),
                     current->total > 0 ? static_cast<int>(current->done * 100 / current->total) : 0);
    std::fflush(stderr);
}

}  // namespace

int runConversions(const BatchRequest& request)
{
    // A stop request cancels what runs and starts nothing more; the temporary files go with the
    // cancelled conversions, the targets finished stay.
    watchStopSignals();
    const std::size_t total = request.conversions.size();
    const bool showProgress = !request.quiet && isatty(STDERR_FILENO);
    BatchProgress progress(batchWorkers(request));
    std::size_t done = 0, failed = 0, stopped = 0;
    bool ended = false;
    std::mutex outputMutex;
    std::condition_variable allDone;

    // A few times a second while the workers run: a stop request passed on to the batch, and the
    // progress line rewritten.
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(outputMutex);
        while (!ended) {
            if (stopSignalReceived())
                progress.cancel();
            if (showProgress)
                printProgressLine(request, progress, done);
            allDone.wait_for(lock, std::chrono::milliseconds(100));
        }
    });
    runBatch(request, progress, [&](std::size_t index, const FileResult& result) {
        const Conversion& conversion = request.conversions[index];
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
            printProgressLine(request, progress, done);
    });
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        ended = true;
        allDone.notify_all();
    }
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
