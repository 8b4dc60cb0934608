#include "batch_output.hpp"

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
    const std::size_t total = request.conversions.size();
    const bool showProgress = !request.quiet && isatty(STDERR_FILENO);
    BatchProgress progress(batchWorkers(request));
    std::size_t done = 0, failed = 0;
    std::mutex outputMutex;
    std::condition_variable allDone;

    // The progress line is rewritten a few times a second while the workers run.
    std::thread progressLine;
    if (showProgress)
        progressLine = std::thread([&] {
            std::unique_lock<std::mutex> lock(outputMutex);
            while (done < total) {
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
        if (!result.ok) {
            ++failed;
            std::fprintf(stderr, "%s: %s\n", conversion.source.c_str(), result.message.c_str());
        } else if (request.verbose) {
            std::printf("%s -> %s\n", conversion.source.c_str(), conversion.target.c_str());
            std::fflush(stdout);
        }
        if (showProgress)
            printProgressLine(request, progress, done);
        if (done == total)
            allDone.notify_all();
    });
    if (showProgress) {
        progressLine.join();
        std::fprintf(stderr, "\r\033[K%zu/%zu converted, %zu failed\n", done, total, failed);
    }
    return failed == 0 ? 0 : 1;
}
