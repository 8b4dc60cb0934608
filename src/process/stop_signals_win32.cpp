#include "stop_signals.hpp"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<int> received{0};

// Runs on a thread of its own; returning TRUE keeps the process alive for its clean-up, which
// for a console being closed Windows allows a few seconds.
BOOL WINAPI noteStopEvent(DWORD event)
{
    int none = 0;
    received.compare_exchange_strong(none, static_cast<int>(event) + 1);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Returning would end the process at once: wait here until the clean-up ends it.
        Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

void watchStopSignals()
{
    SetConsoleCtrlHandler(noteStopEvent, TRUE);
}

int stopSignalReceived()
{
    return received.load();
}

void endByStopSignal(int)
{
    // What a console program stopped by Ctrl+C ends with.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}
