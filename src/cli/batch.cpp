/*
 * Runs a ConvertRequest's conversions on a pool of threads that take indices from one shared
 * counter, printing one line per failure and an optional progress line. Each worker owns a
 * WorkerSlot into which its current conversion writes progress, and the progress printer scans
 * every slot for the earliest running conversion. One mutex serialises all output and the done and
 * failed counts. A progress thread redraws the line on a timer and is woken by each finishing
 * worker through a condition variable.
 */
#include "batch.hpp"

#include "datafiles/conversion_report.hpp"
#include "datafiles/outcome_text.hpp"
#include "datafiles/sound_format_table.hpp"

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

// Direction and media kind together pick one of the four conversion kinds.
ConversionKind kindOf(const ConvertRequest& request)
{
    const bool encrypt = request.direction == Direction::Encrypt;
    if (request.kind == MediaKind::Image)
        return encrypt ? ConversionKind::ImageToData : ConversionKind::DataToImage;
    return encrypt ? ConversionKind::AudioToData : ConversionKind::DataToAudio;
}

// Takes SFML's diagnostics: our one line per failed file says what went wrong, and SFML's shared
// error stream is not safe to write from several conversions at once. Keeps no state.
struct DiscardBuffer : std::streambuf {
    // Reports each character as written, so the stream never enters a failed state.
    int overflow(int c) override { return traits_type::not_eof(c); }
};

// What one worker is converting, for the progress line.
struct WorkerSlot {
    // The largest size_t marks an idle slot, so it never wins the search for the earliest index.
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
        // Keeps the smallest index among busy slots; an idle slot's kIdle is never below current.
        if (index < current) {
            current = index;
            slot = &candidate;
        }
    }
    std::fprintf(stderr, "\r\033[K%zu/%zu done", done, request.conversions.size());
    if (slot) {
        const std::uint64_t total = slot->progress.total.load(std::memory_order_relaxed);
        // Clamped so a done count read ahead of its total never shows more than 100 %. For
        // example, done 150 with total 100 prints 100 %.
        const std::uint64_t units = std::min(slot->progress.done.load(std::memory_order_relaxed), total);
        std::fprintf(stderr, ", %s %d %%", request.conversions[current].source.c_str(),
                     total > 0 ? static_cast<int>(units * 100 / total) : 0);
    }
    std::fflush(stderr);
}

}  // namespace

int runConversions(const ConvertRequest& request)
{
    // Static so the buffer outlives every conversion still writing to sf::err.
    static DiscardBuffer discard;
    sf::err().rdbuf(&discard);
    if (request.kind == MediaKind::Audio)
        registerSoundFormatsAtStartUp();
    const std::size_t total = request.conversions.size();
    const bool showProgress = !request.quiet && isatty(STDERR_FILENO);
    // Never more threads than files: jobs 8 with 3 files gives 3 threads.
    const std::size_t threads = std::min<std::size_t>(request.jobs, total);
    std::vector<WorkerSlot> slots(threads);
    std::atomic<std::size_t> next{0};
    std::size_t done = 0, failed = 0;
    std::mutex outputMutex;
    std::condition_variable allDone;

    auto worker = [&](WorkerSlot& slot) {
        // next++ hands each index to exactly one worker. A worker stops once the counter passes
        // total.
        for (std::size_t i = next++; i < total; i = next++) {
            const Conversion& conversion = request.conversions[i];
            // Progress is cleared before the index is published, so the printer never pairs this
            // file with the previous file's percent.
            slot.progress.done = 0;
            slot.progress.total = 0;
            slot.conversion = i;
            const ConversionReport report =
                runConversion({kindOf(request), conversion.source, conversion.target, request.imageOptions}, &slot.progress);
            // Marked idle before the lock is taken, so the progress line drawn under it leaves
            // this finished file out.
            slot.conversion = WorkerSlot::kIdle;
            std::lock_guard<std::mutex> lock(outputMutex);
            ++done;
            if (showProgress)
                std::fputs("\r\033[K", stderr);
            if (!succeeded(report)) {
                ++failed;
                std::fprintf(stderr, "%s: %s\n", conversion.source.c_str(), commandLineReason(report).c_str());
            } else if (request.verbose) {
                std::printf("%s -> %s\n", conversion.source.c_str(), conversion.target.c_str());
                std::fflush(stdout);
            }
            if (showProgress)
                printProgressLine(request, slots, done);
        }
        // Wakes the progress thread at once, so it sees done == total without waiting out its
        // timeout.
        std::lock_guard<std::mutex> lock(outputMutex);
        allDone.notify_all();
    };

    // The progress line is rewritten a few times a second while the workers run.
    std::thread progressLine;
    if (showProgress)
        progressLine = std::thread([&] {
            std::unique_lock<std::mutex> lock(outputMutex);
            // done is read under the lock; wait_for releases the lock while waiting so workers can
            // report.
            while (done < total) {
                printProgressLine(request, slots, done);
                allDone.wait_for(lock, std::chrono::milliseconds(100));
            }
        });
    std::vector<std::thread> pool;
    // The calling thread is the first worker, so only threads - 1 extra threads are started.
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker, std::ref(slots[t]));
    worker(slots[0]);
    for (std::thread& thread : pool)
        thread.join();
    if (showProgress) {
        progressLine.join();
        std::fprintf(stderr, "\r\033[K%zu/%zu converted, %zu failed\n", done, total, failed);
    }
    return failed == 0 ? 0 : 1;
}
