#pragma once
// Many files at once from the window: a drop of several files or a folder, or a folder typed into
// the source field. The files are listed on a thread of their own while the frames go on; the list
// is shown in the preview's place until the source field changes. The panel's button converts
// them all in parallel, with one progress popup, one result line and at most one message box.

#include "batch/batch.hpp"
#include "batch/batch_listing.hpp"
#include "window_conversions.hpp"
#include "window_watch.hpp"

#include <SFML/System/Clock.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One listing on its own thread: stopped at its next entry and joined by the destructor.
class BatchListingJob {
public:
    BatchListingJob(std::vector<std::string> paths, ListingKinds kinds);
    ~BatchListingJob();
    BatchListingJob(const BatchListingJob&) = delete;
    BatchListingJob& operator=(const BatchListingJob&) = delete;

    bool finished() const { return finished_.load(std::memory_order_acquire); }
    std::size_t seen() const { return seen_.load(std::memory_order_relaxed); }
    // Only once finished() has been true.
    BatchListing& listing() { return listing_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> seen_{0};
    std::atomic<bool> finished_{false};
    BatchListing listing_;
    std::thread worker_;  // last: starts once everything it uses exists
};

// A batch converting on its own thread (and the workers it starts); the destructor cancels it
// and waits: the files being written are removed, the finished ones stay.
class BatchRun {
public:
    BatchRun(BatchRequest request, std::vector<std::uint64_t> sourceBytes);
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    struct Failure {
        std::size_t conversion;
        std::string reason;
        std::optional<ImageOutcome> imageOutcome;  // image conversions only
    };

    const BatchRequest& request() const { return request_; }
    const BatchProgress& progress() const { return progress_; }
    void cancel() { progress_.cancel(); }
    float elapsedSeconds() const { return clock_.getElapsedTime().asSeconds(); }
    std::size_t converted() const { return converted_.load(std::memory_order_relaxed); }
    std::size_t failed() const { return failedCount_.load(std::memory_order_relaxed); }
    std::uint64_t bytesWritten() const { return bytesWritten_.load(std::memory_order_relaxed); }
    std::uint64_t sourceBytesDone() const { return sourceBytesDone_.load(std::memory_order_relaxed); }
    std::uint64_t sourceBytes() const { return sourceBytesTotal_; }

    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Only once finished() has been true.
    const std::vector<Failure>& failures() const { return failures_; }
    float seconds() const { return seconds_; }

private:
    BatchRequest request_;
    std::vector<std::uint64_t> sourceBytes_;
    std::uint64_t sourceBytesTotal_ = 0;
    BatchProgress progress_;
    sf::Clock clock_;
    std::atomic<std::size_t> converted_{0};
    std::atomic<std::size_t> failedCount_{0};
    std::atomic<std::uint64_t> bytesWritten_{0};
    std::atomic<std::uint64_t> sourceBytesDone_{0};
    std::vector<Failure> failures_;
    float seconds_ = 0;
    std::atomic<bool> finished_{false};
    std::thread worker_;  // last
};

// What the batch tells once it has ended: the result line, and the box if any.
struct BatchOutcome {
    std::string line;
    std::optional<MessageText> box;
};

// The extensions Decrypt can write, the first of each the default.
extern const char* const kBatchImageExtensions[7];
extern const char* const kBatchAudioExtensions[4];

class WindowBatch {
public:
    // Lists paths for panel (0 Encrypt, 1 Decrypt); the batch belongs to the source field as long
    // as it holds fieldText.
    void list(int panel, std::vector<std::string> paths, std::string fieldText);
    void clear();
    bool active() const { return panel_ >= 0; }
    bool belongsTo(int panel, const std::string& fieldText) const
    {
        return panel_ == panel && fieldText_ == fieldText;
    }
    bool listing() const { return listingJob_ != nullptr; }
    bool running() const { return run_ != nullptr; }
    // "Keep converting on change" is ticked and its watch goes on.
    bool watching() const { return watch_ != nullptr; }

    // Converts every listed file with the panel's mode and the options that apply to it; the
    // target folder is created if missing, empty for each result beside its source. Refused, with
    // a result line and nothing written, when the list is not ready, empty, or two files would
    // write one target.
    std::optional<BatchOutcome> start(int mode, const std::string& targetFolder, const ImageDataOptions& options);
    void cancel();

    // Per frame, UI thread: the list in the preview's place and the count beside the source field.
    // The options are the app's: set here, they stay for the next batch and for single files. A
    // watch started here writes with the mode and the target folder it was ticked with, and ends
    // when either changes.
    void draw(int mode, const std::string& targetFolder, ImageDataOptions& options);
    // Whether the watch has news for the frame loop.
    bool takeWatchNews() { return watch_ && watch_->takeNews(); }
    // The bottom line's news from the watch, if any; a watch that ended by itself is let go here.
    std::optional<std::string> takeWatchLine();
    // The progress popup while converting; once the batch has ended and the popup has gone, its
    // outcome, once.
    std::optional<BatchOutcome> drawPopup();

private:
    std::vector<Conversion> conversions(int mode, const std::string& targetFolder) const;
    void takeListing();
    void drawImageOptions(int mode, ImageDataOptions& options);
    void drawKeepConverting(int mode, const std::string& targetFolder, const ImageDataOptions& options);
    void stopWatch();
    FollowRequest followRequest(int mode, const std::string& targetFolder, const ImageDataOptions& options) const;
    void drawListRows();
    void drawResultRows();
    BatchOutcome finish();

    int panel_ = -1;
    std::string fieldText_;
    std::string folder_;  // when one folder was listed: what a watch follows
    std::unique_ptr<BatchListingJob> listingJob_;
    std::optional<BatchListing> listed_;
    std::string summary_;
    std::uint64_t listedBytes_ = 0;  // of every listed file
    std::size_t listedImages_ = 0;
    int imageExtension_ = 0;
    int audioExtension_ = 0;
    std::string refusal_;  // why the last start converted nothing
    std::unique_ptr<BatchRun> run_;
    bool popupOpen_ = false;
    // After a run: its line, and each failure as "name: reason".
    std::optional<std::string> resultLine_;
    std::vector<std::string> failureRows_;
    bool keepConverting_ = false;
    std::unique_ptr<WindowWatch> watch_;
    int watchMode_ = 0;
    std::string watchTarget_;
    std::map<std::string, std::string> watchFailures_;  // as the watch last told them, for this frame
};
