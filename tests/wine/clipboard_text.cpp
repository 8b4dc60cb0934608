// Prints the X clipboard's text as UTF-8, as a program pasting it would receive it: the owner
// converts the CLIPBOARD selection to UTF8_STRING into a property of our own window.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

// Asks the owner of the CLIPBOARD selection to convert it to UTF8_STRING into a property on a
// throwaway 1x1 window. It then polls for the SelectionNotify reply for up to ten seconds and
// writes the property's bytes to stdout. Every failure prints a reason to stderr and exits 1.
int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "clipboard_text: cannot open display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "OK_CLIPBOARD_TEXT", False);
    // Reports a missing owner separately from an owner that refuses the conversion.
    if (XGetSelectionOwner(display, clipboard) == None) {
        std::fprintf(stderr, "clipboard_text: the clipboard has no owner\n");
        return 1;
    }
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    XEvent event;
    // XCheckTypedWindowEvent does not block, so the deadline can be tested between 20 ms sleeps,
    // roughly 500 polls at most.
    while (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "clipboard_text: the owner did not answer\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A None property in the reply means the owner could not supply UTF8_STRING.
    if (event.xselection.property == None) {
        std::fprintf(stderr, "clipboard_text: the owner has no UTF-8 text\n");
        return 1;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 1 << 20 allows up to 4 MiB. Passing True deletes
    // the property once it has been read.
    XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                       &remaining, &data);
    // Format 8 means byte elements, so count below is a byte count.
    if (data == nullptr || format != 8 || type != utf8) {
        std::fprintf(stderr, "clipboard_text: the owner sent no UTF-8 text\n");
        if (data != nullptr)
            XFree(data);
        return 1;
    }
    std::fwrite(data, 1, count, stdout);
    XFree(data);
    XCloseDisplay(display);
    return 0;
}
