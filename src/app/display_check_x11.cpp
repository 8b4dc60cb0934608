/*
 * Checks that an X display can be opened before any window is made, and returns either the open
 * connection or a one-line reason for standard error.
 */
#include "display_check.hpp"

#include <X11/Xlib.h>

#include <cstdlib>

DisplayCheck checkDisplay()
{
    // The same library and the same variable SFML opens the display with.
    if (Display* display = XOpenDisplay(nullptr))
        return {{}, std::shared_ptr<void>(display, [](void* open) { XCloseDisplay(static_cast<Display*>(open)); })};
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY is treated the same as an unset one.
    const std::string what = name == nullptr || *name == '\0'
                                 ? std::string("DISPLAY is not set")
                                 : "the X display \"" + std::string(name) + "\" cannot be opened";
    // The failing check returns no connection to hold.
    return {"orvantis-kelmrane: no window can be shown: " + what +
                "; start it from a desktop session, set DISPLAY to a running X server, "
                "or run it in a virtual one: apt-get install xvfb, then xvfb-run -a orvantis-kelmrane",
            nullptr};
}
