#pragma once
// One conversion on a worker thread of its own: started by the constructor, stopped at its next
// block and joined by the destructor. The worker and the UI thread share only the progress with
// its cancel flag, and the report, which the worker writes before it sets `finished` (release)
// and the UI thread reads only after it has seen `finished` (acquire).

#include "conversion_modes.hpp"

#include <SFML/System/Clock.hpp>

#include <atomic>
#include <string>
#include <thread>

class BackgroundConversion {
public:
    BackgroundConversion(const ConversionMode& mode, const std::string& source, const std::string& target);
    ~BackgroundConversion();
    BackgroundConversion(const BackgroundConversion&) = delete;
    BackgroundConversion& operator=(const BackgroundConversion&) = delete;

    const std::string& title() const { return title_; }
    // Source and target file names, for the popup.
    const std::string& files() const { return files_; }
    float elapsedSeconds() const { return clock_.getElapsedTime().asSeconds(); }
    const ConversionProgress& progress() const { return progress_; }

    // Stops the conversion at its next block; it then reports that it was cancelled.
    void cancel() { progress_.cancelRequested.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return progress_.cancelRequested.load(std::memory_order_relaxed); }

    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Only once finished() has been true.
    const WindowReport& report() const { return report_; }

private:
    std::string title_;
    std::string files_;
    sf::Clock clock_;
    ConversionProgress progress_;
    WindowReport report_;
    std::atomic<bool> finished_{false};
    // Last: the worker starts once everything it uses exists.
    std::thread worker_;
};

// Seconds after which a running conversion shows its popup: shorter ones show none, so nothing
// flickers.
constexpr float kPopupDelaySeconds = 0.25f;
