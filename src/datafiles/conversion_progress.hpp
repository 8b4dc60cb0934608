#pragma once
// What a running conversion shares with whoever watches it from another thread (the window's
// progress popup, the command line's progress line): how far it got, and a request to stop. The
// conversion updates it between blocks; nothing else is shared.

#include <atomic>
#include <cstdint>

struct ConversionProgress {
    std::atomic<std::uint64_t> done{0};   // units finished: image rows or sound samples
    std::atomic<std::uint64_t> total{0};  // units in all; 0 until the conversion knows
    std::atomic<bool> cancelRequested{false};
};

// Conversions take the progress as an optional pointer; these keep the null checks in one place.
inline void reportTotal(ConversionProgress* progress, std::uint64_t total)
{
    if (progress)
        progress->total.store(total, std::memory_order_relaxed);
}

inline void reportDone(ConversionProgress* progress, std::uint64_t done)
{
    if (progress)
        progress->done.store(done, std::memory_order_relaxed);
}

inline bool cancelRequested(const ConversionProgress* progress)
{
    return progress && progress->cancelRequested.load(std::memory_order_relaxed);
}
