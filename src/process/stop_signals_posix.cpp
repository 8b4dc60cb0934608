#include "stop_signals.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

// A lock-free atomic is safe to store to from a handler; nothing else happens there.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void noteStopSignal(int signal)
{
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

}  // namespace

void watchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) {
        // One ignored from the start stays so: nohup's SIGHUP, a shell's background SIGINT.
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

int stopSignalReceived()
{
    return received.load();
}

void endByStopSignal(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}
