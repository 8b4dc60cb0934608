#pragma once
// Drives a real dialog program in the test's Xvfb with xdotool, from a helper thread while the
// desktop service that started it blocks the main thread, as a person would use it.

#include "test_support.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

// How long a dialog may stay open after the helper's last step before the test ends it.
constexpr std::chrono::seconds kDialogDeadline(20);

std::string shellQuoted(const std::string& text);

bool succeeds(const std::string& commandLine);

// The id of the first visible window that matches, waiting up to ten seconds for one to appear.
std::string firstWindow(const std::string& searchOptions);

// Gives the window the focus and presses keys (xdotool names, such as "Return" or "ctrl+a").
bool focusAndPress(const std::string& window, const std::string& keys);

// Waits up to three seconds for the window to be gone.
bool windowCloses(const std::string& window);

// The window id that xprop prints for WM_TRANSIENT_FOR ("... window id # 0x200001"), or 0.
unsigned long transientFor(const std::string& window);

// The window's WM_NAME as xprop prints it, without quotes, or "" if it has none.
std::string windowName(const std::string& window);

// Runs call on this thread while steps drive its dialog from another. A dialog program named
// program that is still running when the steps fail, or kDialogDeadline after they end, is ended
// and `stuck` set.
template <typename Call>
auto whileDriving(const std::string& program, const std::function<bool()>& steps, Call call, bool& stuck)
{
    std::promise<void> returned;
    std::future<void> returnedFuture = returned.get_future();
    stuck = false;
    std::thread driver([&] {
        const bool stepsDone = steps();
        if (!stepsDone || returnedFuture.wait_for(kDialogDeadline) == std::future_status::timeout)
            stuck = terminateOwnChildren(program) > 0;
    });
    auto result = call();
    returned.set_value();
    driver.join();
    return result;
}
