/*
 * Makes previews on one background thread, driven by show calls from the UI thread. show stores
 * the latest request under the mutex, bumps a generation number and cancels any reading in flight.
 * run waits until a generation has stood unchanged for the delay, then takes facts from a small
 * cache or from the reader, working outside the lock. A finished result becomes facts_ only if no
 * newer request has come in, and it raises news_ for takeNews. state copies out the facts and the
 * progress of the running reading.
 */
#include "preview_worker.hpp"

#include "preview_readers.hpp"

#include "datafiles/target_file.hpp"

#include <exception>
#include <system_error>

namespace {

// Thumbnails are about 48 KiB, waveforms less: a few dozen files cost little.
constexpr std::size_t kCachedPreviews = 32;

}  // namespace

PreviewWorker::PreviewWorker(Reader reader, std::chrono::milliseconds delay)
    : reader_(std::move(reader)), delay_(delay), thread_([this] { run(); })
{
}

PreviewWorker::~PreviewWorker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Setting both flags under the lock means run sees stopping_ at its next wait, and a
        // running reader is asked to stop early, so join does not wait for a whole file.
        stopping_ = true;
        if (progress_)
            progress_->cancelRequested.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
    thread_.join();
}

void PreviewWorker::show(const PreviewRequest& request)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A repeated request keeps both the facts and any running reading. Any other request
        // clears the facts, so state never returns a preview of an older request.
        if (request == request_)
            return;
        request_ = request;
        // The new generation and time restart the delay in run's inner wait.
        ++generation_;
        changedAt_ = std::chrono::steady_clock::now();
        facts_.reset();
        if (progress_)
            progress_->cancelRequested.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
}

PreviewWorker::State PreviewWorker::state() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    State state;
    state.facts = facts_;
    // reading is true only while run has a progress_ out, that is, between starting the reader and
    // taking its result back.
    state.reading = progress_ != nullptr;
    if (progress_) {
        state.done = progress_->done.load(std::memory_order_relaxed);
        state.total = progress_->total.load(std::memory_order_relaxed);
    }
    return state;
}

bool PreviewWorker::takeNews()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Read and cleared together, so each finished preview reports news once.
    const bool news = news_;
    news_ = false;
    return news;
}

std::shared_ptr<const PreviewFacts> PreviewWorker::cached(const Key& key) const
{
    // A linear scan is enough for at most kCachedPreviews entries.
    for (const auto& entry : cache_)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

void PreviewWorker::remember(const Key& key, std::shared_ptr<const PreviewFacts> facts)
{
    // An entry with the same path and mode goes whatever its size and time, so a changed file
    // keeps one entry rather than one per version.
    cache_.remove_if([&key](const auto& entry) { return entry.first.request == key.request; });
    cache_.emplace_front(key, std::move(facts));
    // The oldest entry, at the back, is dropped once the list grows past 32.
    if (cache_.size() > kCachedPreviews)
        cache_.pop_back();
}

void PreviewWorker::run()
{
    // It starts equal to generation_, so the first wait lasts until show has been called.
    std::uint64_t shown = 0;  // the generation whose preview is out
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || generation_ != shown; });
        if (stopping_)
            return;
        // The field must rest for the delay; any change starts it again.
        const std::uint64_t generation = generation_;
        // wait_until returns true on stop or a newer request; continue then loops back to the
        // outer wait. It returns false only once the delay has passed with the request unchanged.
        if (changed_.wait_until(lock, changedAt_ + delay_, [&] { return stopping_ || generation_ != generation; }))
            continue;
        const PreviewRequest request = request_;
        // The file system is queried without the lock, so show is never held up by the disk.
        lock.unlock();

        Key key{request};
        std::error_code error;
        const std::filesystem::path path = fileSystemPath(request.path);
        // Only regular files are kept: the rest costs nothing to look at again.
        const bool keep = !request.path.empty() && std::filesystem::is_regular_file(path, error);
        if (keep) {
            key.size = std::filesystem::file_size(path, error);
            key.modified = std::filesystem::last_write_time(path, error);
        }
        lock.lock();
        // If the lookups set an error, the cache is skipped both for reading and for storing.
        std::shared_ptr<const PreviewFacts> facts = keep && !error ? cached(key) : nullptr;
        if (!facts) {
            auto progress = std::make_shared<ConversionProgress>();
            // Publishing progress_ lets show and the destructor request a cancel of this reading.
            progress_ = progress;
            lock.unlock();
            PreviewFacts made;
            try {
                made = reader_(request, progress.get());
            } catch (const std::exception&) {
                // A reader that throws is reported as not media instead of ending the thread.
                made = nothing(kNotMedia);
            }
            lock.lock();
            progress_.reset();
            // A cancelled or incomplete reading is neither shown nor cached. continue returns to
            // the outer wait, which finds any newer generation or the stop.
            if (!made.complete || progress->cancelRequested.load(std::memory_order_relaxed))
                continue;
            facts = std::make_shared<const PreviewFacts>(std::move(made));
            if (keep && !error)
                remember(key, facts);
        }
        // shown moves on even when a newer request has arrived; the outer wait then sees
        // generation_ != shown and starts again.
        shown = generation;
        // Facts for a request that has since changed are kept in the cache but not shown.
        if (generation_ == generation) {
            facts_ = std::move(facts);
            news_ = true;
        }
    }
}
