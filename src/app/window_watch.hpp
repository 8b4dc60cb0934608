#pragma once
// "Keep converting on change" in the window: the batch's folder followed on a thread of its own
// by the command line's watch. The frame loop hears only that something happened, so the window
// draws nothing between saves; the destructor stops the watch and waits, leaving no file half
// written.

#include "batch/folder_follow.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class WindowWatch {
public:
    explicit WindowWatch(FollowRequest request);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Whether anything happened since the last call: a frame is then due.
    bool takeNews() { return news_.exchange(false, std::memory_order_acq_rel); }
    // The bottom line's news since the last call ("grass.png converted at 14:02:11"), if any.
    std::optional<std::string> takeLine();
    // Each source whose last conversion failed, with the reason.
    std::map<std::string, std::string> failures() const;
    // Once the watch has ended by itself (its folder gone, a clash): why, for the bottom line.
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    std::string endLine() const;

private:
    void take(const FollowEvent& event);
    void tell(std::string line);

    FollowRequest request_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> news_{false};
    std::atomic<bool> ended_{false};
    mutable std::mutex mutex_;
    std::optional<std::string> line_;
    std::map<std::string, std::string> failures_;
    std::string endLine_;
    std::thread worker_;  // last: starts once everything it uses exists
};

// "converted at 14:02:11": now, on the local clock.
std::string clockTime();
