#include "dialog_driving.hpp"

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool succeeds(const std::string& commandLine)
{
    int exitCode = -1;
    runCommand(commandLine, &exitCode);
    return exitCode == 0;
}

std::string firstWindow(const std::string& searchOptions)
{
    const std::string found = runCommand("timeout 10 xdotool search --sync --onlyvisible " + searchOptions);
    return found.substr(0, found.find('\n'));
}

bool focusAndPress(const std::string& window, const std::string& keys)
{
    // Keys sent to the focus, not to the window: a window that closes on the press makes
    // xdotool's release to it fail, which leaves the key held and repeating into the next dialog.
    return succeeds("timeout 5 xdotool windowfocus --sync " + window) && succeeds("timeout 5 xdotool key " + keys);
}

bool windowCloses(const std::string& window)
{
    return succeeds("for i in $(seq 30); do timeout 5 xdotool getwindowname " + window +
                    " >/dev/null 2>&1 || exit 0; sleep 0.1; done; exit 1");
}

unsigned long transientFor(const std::string& window)
{
    const std::string line = runCommand("timeout 5 xprop -id " + window + " WM_TRANSIENT_FOR");
    const std::size_t hash = line.find("# 0x");
    return hash == std::string::npos ? 0 : std::stoul(line.substr(hash + 2), nullptr, 16);
}

std::string windowName(const std::string& window)
{
    // WM_NAME(STRING) = "Error"
    const std::string line = runCommand("timeout 5 xprop -id " + window + " WM_NAME");
    const std::size_t open = line.find(" = \"");
    const std::size_t close = line.rfind('"');
    return open == std::string::npos || close <= open + 3 ? std::string() : line.substr(open + 4, close - open - 4);
}
