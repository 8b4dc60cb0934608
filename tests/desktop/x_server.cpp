#include "x_server.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kFirstDisplay = 150;
constexpr int kLastDisplay = 199;
constexpr int kStartTimeoutMs = 10000;

pid_t serverPid = 0;

// Reads the display number that Xvfb writes to -displayfd once it accepts connections.
std::string readReadyLine(int fd)
{
    std::string line;
    pollfd ready{fd, POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, kStartTimeoutMs) == 1 && read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return c == '\n' ? line : std::string();
}

// Xvfb on display :number once it accepts connections, or 0.
pid_t startServer(int number)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    const pid_t child = fork();
    if (child == 0) {
        // The server must not outlive a test process that crashed or was killed on timeout.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        fcntl(ends[1], F_SETFD, 0);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        const std::string display = ":" + std::to_string(number);
        const std::string readyFd = std::to_string(ends[1]);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", readyFd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    const bool ready = child > 0 && readReadyLine(ends[0]) == std::to_string(number);
    close(ends[0]);
    if (child > 0 && !ready) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return ready ? child : 0;
}

void stopServer()
{
    kill(serverPid, SIGTERM);
    waitpid(serverPid, nullptr, 0);
}

}  // namespace

void XServerEnvironment::SetUp()
{
    for (int number = kFirstDisplay; number <= kLastDisplay && serverPid == 0; ++number) {
        serverPid = startServer(number);
        if (serverPid != 0)
            setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    }
    ASSERT_NE(serverPid, 0) << "Xvfb did not start on any display from :" << kFirstDisplay << " to :" << kLastDisplay;
    // SFML's X connection closes only when static objects are destroyed, which is before handlers
    // registered now run; a server gone earlier makes Xlib end the process with an error.
    std::atexit(stopServer);
}

void addToKeymap(const std::vector<std::string>& keysymNames)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int first = 0;
    int last = 0;
    int perKey = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* keymap = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
    auto name = keysymNames.begin();
    for (int keycode = last; keycode >= first && name != keysymNames.end(); --keycode) {
        const KeySym* symbols = keymap + (keycode - first) * perKey;
        if (std::any_of(symbols, symbols + perKey, [](KeySym symbol) { return symbol != NoSymbol; }))
            continue;
        KeySym added[2] = {XStringToKeysym(name->c_str()), XStringToKeysym(name->c_str())};
        EXPECT_NE(added[0], static_cast<KeySym>(NoSymbol)) << *name;
        XChangeKeyboardMapping(display, keycode, 2, added, 1);
        ++name;
    }
    XFree(keymap);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(name == keysymNames.end()) << "the keymap has too few unused keys";
}
