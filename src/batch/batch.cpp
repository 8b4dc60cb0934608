/*
 * runBatch shares an atomic next index among batchWorkers threads, with the calling thread as
 * worker 0. Each thread claims the next conversion, publishes its index and progress in its slot,
 * and reports the result under a mutex. convertOne picks the ConversionKind from direction and
 * media kind. current() scans the slots for the lowest running index, and prepareSfml runs once
 * before any thread starts.
 */
#include "batch/batch.hpp"

#include "datafiles/outcome_text.hpp"
#include "datafiles/sound_format_table.hpp"

#include <SFML/System/Err.hpp>

#include <algorithm>
#include <mutex>
#include <streambuf>
#include <thread>

namespace {

// Takes SFML's diagnostics: each failed file gets its own reason, and SFML's shared error stream
// is not safe to write from several conversions at once. Keeps no state.
struct DiscardBuffer : std::streambuf {
    // Returning not_eof reports each character as written, so the stream never fails while
    // everything is dropped.
    int overflow(int c) override { return traits_type::not_eof(c); }
};

// Before any worker thread: SFML's sound factory keeps its list without a lock.
void prepareSfml()
{
    // call_once redirects and registers only once per process, however many batches run; discard
    // is static so the buffer outlives every later write.
    static std::once_flag once;
    std::call_once(once, [] {
        static DiscardBuffer discard;
        sf::err().rdbuf(&discard);
        registerSoundFormatsAtStartUp();
    });
}

}  // namespace

BatchProgress::BatchProgress(std::size_t workers)
    : workers_(workers)
    , slots_(std::make_unique<WorkerSlot[]>(workers))
{
}

// The batch flag stops workers from claiming new files, and each slot's flag stops the conversion
// running there.
void BatchProgress::cancel()
{
    cancelRequested_.store(true, std::memory_order_relaxed);
    for (std::size_t i = 0; i < workers_; ++i)
        slots_[i].progress.cancelRequested.store(true, std::memory_order_relaxed);
}

std::optional<BatchProgress::Current> BatchProgress::current() const
{
    std::optional<Current> earliest;
    for (std::size_t i = 0; i < workers_; ++i) {
        const WorkerSlot& slot = slots_[i];
        const std::size_t index = slot.conversion.load();
        // Idle slots are skipped, as is any index not below the best so far: slots running 5, idle
        // and 3 report 3.
        if (index == kIdle || (earliest && index >= earliest->conversion))
            continue;
        const std::uint64_t total = slot.progress.total.load(std::memory_order_relaxed);
        // done is clamped to total, so a read that overlaps a slot's reset never shows more than
        // all of the units.
        earliest = Current{index, std::min(slot.progress.done.load(std::memory_order_relaxed), total), total};
    }
    return earliest;
}

std::size_t batchWorkers(const BatchRequest& request)
{
    // jobs 8 with 3 conversions gives 3 workers; jobs 0 or an empty list gives 1.
    return std::max<std::size_t>(1, std::min<std::size_t>(request.jobs, request.conversions.size()));
}

FileResult convertOne(const BatchRequest& request, const Conversion& conversion, ConversionProgress* progress)
{
    const bool encrypt = request.direction == Direction::Encrypt;
    const ConversionKind kind = conversion.kind == MediaKind::Image
                                    ? (encrypt ? ConversionKind::ImageToData : ConversionKind::DataToImage)
                                    : (encrypt ? ConversionKind::AudioToData : ConversionKind::DataToAudio);
    FileResult result;
    result.report = runConversion({kind, conversion.source, conversion.target, request.imageOptions}, progress);
    result.ok = succeeded(result.report);
    result.cancelled = result.report.outcome == ConversionOutcome::Cancelled;
    // A cancelled conversion is not ok either, so it also gets a message.
    if (!result.ok)
        result.message = commandLineReason(result.report);
    return result;
}

void runBatch(const BatchRequest& request, BatchProgress& progress, const FileFinished& finished)
{
    prepareSfml();
    const std::size_t total = request.conversions.size();
    std::atomic<std::size_t> next{0};
    std::mutex reportMutex;

    auto worker = [&](BatchProgress::WorkerSlot& slot) {
        while (!progress.cancelRequested()) {
            // next++ is an atomic fetch_add, so each index goes to exactly one worker; any index
            // past the end just ends that worker's loop.
            const std::size_t i = next++;
            if (i >= total)
                break;
            // The counts are reset before the index is published, so current() never pairs a new
            // file with the last file's counts.
            slot.progress.done = 0;
            slot.progress.total = 0;
            slot.conversion = i;
            const FileResult result = convertOne(request, request.conversions[i], &slot.progress);
            slot.conversion = BatchProgress::kIdle;
            // The lock makes countFinished and finished() one call at a time across workers.
            std::lock_guard<std::mutex> lock(reportMutex);
            progress.countFinished();
            finished(i, result);
        }
    };

    std::vector<std::thread> pool;
    // Slots 1 onward go to new threads, and slot 0 runs here; the loop relies on progress having
    // batchWorkers(request) slots.
    for (std::size_t t = 1; t < progress.workers(); ++t)
        pool.emplace_back(worker, std::ref(progress.slot(t)));
    worker(progress.slot(0));
    for (std::thread& thread : pool)
        thread.join();
}
