#pragma once
// Many conversions run up to `jobs` at once, each streaming as a single one does: the command
// line's files and the window's drops of several files or a folder. Whoever runs a batch watches
// it through its BatchProgress from another thread and hears of each file as it ends.

#include "datafiles/conversion_progress.hpp"
#include "datafiles/conversion_report.hpp"
#include "datafiles/image_data.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class Direction { Encrypt, Decrypt };
enum class MediaKind { Image, Audio };

struct Conversion {
    std::string source;
    std::string target;
    MediaKind kind = MediaKind::Image;
};

struct BatchRequest {
    Direction direction = Direction::Encrypt;
    MediaKind kind = MediaKind::Image;  // the command line's one kind; each conversion holds its own
    std::vector<Conversion> conversions;
    unsigned jobs = 1;
    bool verbose = false;
    bool quiet = false;  // no progress line, even on a terminal
    ImageDataOptions imageOptions;
};

// How one conversion ended.
struct FileResult {
    bool ok = false;
    bool cancelled = false;  // stopped on request: nothing written, the target as it was
    std::string message;     // for a failure: the words the command line prints
    ConversionReport report;
};

// What a running batch shares with its watchers: files finished, and each worker's file and
// progress. Cancel stops every running conversion at its next block and starts no other.
class BatchProgress {
public:
    explicit BatchProgress(std::size_t workers);

    void cancel();
    bool cancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }
    std::size_t finished() const { return finished_.load(std::memory_order_relaxed); }

    struct Current {
        std::size_t conversion;  // index into the request's conversions
        std::uint64_t done;      // its units done of total (image rows or sound samples)
        std::uint64_t total;
    };
    // The earliest conversion still running, if any.
    std::optional<Current> current() const;

    static constexpr std::size_t kIdle = static_cast<std::size_t>(-1);
    struct WorkerSlot {
        std::atomic<std::size_t> conversion{kIdle};
        ConversionProgress progress;
    };
    std::size_t workers() const { return workers_; }
    WorkerSlot& slot(std::size_t worker) { return slots_[worker]; }
    void countFinished() { finished_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::size_t workers_;
    std::unique_ptr<WorkerSlot[]> slots_;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<std::size_t> finished_{0};
};

// How many workers a request runs on: its jobs, no more than its conversions, at least one.
std::size_t batchWorkers(const BatchRequest& request);

// One conversion as the batch runs it.
FileResult convertOne(const BatchRequest& request, const Conversion& conversion, ConversionProgress* progress);

// Called once per conversion as it ends, one call at a time, from the worker that ran it.
using FileFinished = std::function<void(std::size_t conversion, const FileResult& result)>;

// Runs every conversion of the request on batchWorkers(request) threads, this one among them, and
// returns once all have ended or, after a cancel, once the running ones have stopped; conversions
// not started by then are not reported. progress must have batchWorkers(request) workers.
void runBatch(const BatchRequest& request, BatchProgress& progress, const FileFinished& finished);
