#pragma once
// Makes previews on a thread of its own. The UI thread says what the source field holds each
// frame; the worker waits until the field has stayed the same for a moment, then reads the file,
// cancelling a reading whose field has changed since. Finished previews are kept by path, mode,
// size and modification time, so going back to a file does not read it again.

#include "preview_facts.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

constexpr std::chrono::milliseconds kPreviewDelay{300};

class PreviewWorker {
public:
    using Reader = std::function<PreviewFacts(const PreviewRequest&, ConversionProgress*)>;

    // Starts the thread; reader makes one preview (tests count its calls).
    explicit PreviewWorker(Reader reader = previewFile, std::chrono::milliseconds delay = kPreviewDelay);
    // Cancels a reading and joins the thread.
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // What the field holds now; the same request again changes nothing.
    void show(const PreviewRequest& request);

    struct State {
        std::shared_ptr<const PreviewFacts> facts;  // of the latest request; null until it is read
        bool reading = false;                       // a reading of the latest request runs
        std::uint64_t done = 0;                     // how far it got, of total
        std::uint64_t total = 0;
    };
    State state() const;

    // True once for each finished preview not yet asked about: a frame should show it.
    bool takeNews();

private:
    struct Key {
        PreviewRequest request;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const Key& other) const
        {
            return request == other.request && size == other.size && modified == other.modified;
        }
    };

    void run();
    std::shared_ptr<const PreviewFacts> cached(const Key& key) const;
    void remember(const Key& key, std::shared_ptr<const PreviewFacts> facts);

    Reader reader_;
    std::chrono::milliseconds delay_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    PreviewRequest request_;
    std::uint64_t generation_ = 0;
    std::chrono::steady_clock::time_point changedAt_;
    std::shared_ptr<const PreviewFacts> facts_;
    std::shared_ptr<ConversionProgress> progress_;  // of the reading that runs
    bool news_ = false;
    bool stopping_ = false;
    std::list<std::pair<Key, std::shared_ptr<const PreviewFacts>>> cache_;  // newest first
    std::thread thread_;
};
