// Drops on X11: the XDND protocol, version 5, on a connection of our own. SFML reads only its own
// window's events from its own connection and would swallow the protocol's messages, so our
// window's XdndProxy names a small unmapped window of ours, and the sources talk to that instead.

#include "file_drop.hpp"

#include "uri_list.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <utility>

namespace {

constexpr long kXdndVersion = 5;
// A source that has not handed over its data by then will not: it is told the drop failed.
constexpr std::chrono::seconds kDataTimeout{5};
// The type list a source offers beyond three types; more than this is not a file manager's.
constexpr long kMaxOfferedTypes = 1024;

using Clock = std::chrono::steady_clock;

struct Atoms {
    Atom aware, proxy, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, uriList,
        incr, dropData;
};

Atoms internAtoms(Display* display)
{
    Atoms atoms{};
    const std::pair<Atom*, const char*> names[] = {
        {&atoms.aware, "XdndAware"},         {&atoms.proxy, "XdndProxy"},
        {&atoms.enter, "XdndEnter"},         {&atoms.position, "XdndPosition"},
        {&atoms.status, "XdndStatus"},       {&atoms.leave, "XdndLeave"},
        {&atoms.drop, "XdndDrop"},           {&atoms.finished, "XdndFinished"},
        {&atoms.selection, "XdndSelection"}, {&atoms.typeList, "XdndTypeList"},
        {&atoms.actionCopy, "XdndActionCopy"}, {&atoms.uriList, "text/uri-list"},
        {&atoms.incr, "INCR"},
        // The property on our proxy into which sources put the dropped file list.
        {&atoms.dropData, "ORVANTIS_KELMRANE_DROP"},
    };
    for (const auto& [atom, name] : names)
        *atom = XInternAtom(display, name, False);
    return atoms;
}

// A source may vanish at any moment, and a reply to it then raises BadWindow, which Xlib's
// default handler answers by ending the program. Errors on our connection are ignored; the
// handler is process-wide, so every other connection's go to the handler that was there before.
Display* dropDisplay = nullptr;
XErrorHandler previousHandler = nullptr;

int ignoreDropErrors(Display* display, XErrorEvent* error)
{
    if (display == dropDisplay)
        return 0;
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

// The drag the pointer is in now.
struct Drag {
    ::Window source = None;
    ::Window addressed = None;  // the window the source sends to; our replies name it
    bool offersUriList = false;
};

// A drop whose data we asked the source for.
struct PendingDrop {
    ::Window source = None;
    ::Window addressed = None;
    Clock::time_point deadline;
};

}  // namespace

struct FileDropConnection {
    Display* display = nullptr;
    ::Window target = None;
    ::Window proxy = None;
    Atoms atoms{};
    Drag drag;
    bool dropPending = false;
    PendingDrop pending;
};

namespace {

void sendToSource(FileDropConnection& connection, ::Window source, Atom type, long l1, long l2, long l3, long l4,
                  ::Window addressed)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = connection.display;
    event.xclient.window = source;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(addressed);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(connection.display, source, False, NoEventMask, &event);
    XFlush(connection.display);
}

// Accepting asks for copy and for a position message on every move (the empty rectangle).
void sendStatus(FileDropConnection& connection, bool accept)
{
    const Drag& drag = connection.drag;
    sendToSource(connection, drag.source, connection.atoms.status, accept ? 3 : 2, 0, 0,
                 accept ? static_cast<long>(connection.atoms.actionCopy) : None, drag.addressed);
}

void sendFinished(FileDropConnection& connection, const PendingDrop& drop, bool taken)
{
    sendToSource(connection, drop.source, connection.atoms.finished, taken ? 1 : 0,
                 taken ? static_cast<long>(connection.atoms.actionCopy) : None, 0, 0, drop.addressed);
}

bool typeListHasUriList(FileDropConnection& connection, ::Window source)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(connection.display, source, connection.atoms.typeList, 0, kMaxOfferedTypes,
                                          False, XA_ATOM, &type, &format, &count, &after, &data);
    bool found = false;
    if (status == Success && data != nullptr && type == XA_ATOM && format == 32) {
        // Xlib hands 32-bit items to us as longs.
        const auto* types = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = static_cast<Atom>(types[i]) == connection.atoms.uriList;
    }
    if (data != nullptr)
        XFree(data);
    return found;
}

void onEnter(FileDropConnection& connection, const XClientMessageEvent& message)
{
    Drag drag;
    drag.source = static_cast<::Window>(message.data.l[0]);
    drag.addressed = message.window;
    if (message.data.l[1] & 1) {
        drag.offersUriList = typeListHasUriList(connection, drag.source);
    } else {
        for (int i = 2; i < 5; ++i)
            drag.offersUriList = drag.offersUriList || static_cast<Atom>(message.data.l[i]) == connection.atoms.uriList;
    }
    connection.drag = drag;
}

// Asks the source for its file list; the answer comes as a SelectionNotify on our proxy.
void onDrop(FileDropConnection& connection, const XClientMessageEvent& message,
            const std::function<bool(const FileDrop&)>& take)
{
    const PendingDrop drop{connection.drag.source, connection.drag.addressed, Clock::now() + kDataTimeout};
    const bool offered = connection.drag.offersUriList;
    connection.drag = Drag{};
    if (!offered || connection.dropPending) {
        // Nothing we can read, or a second drop while the first one's data is still coming.
        sendFinished(connection, drop, false);
        take(FileDrop{{}, offered ? DropRefusal::Failed : DropRefusal::NotFiles});
        return;
    }
    const auto time = static_cast<Time>(message.data.l[2]);
    XDeleteProperty(connection.display, connection.proxy, connection.atoms.dropData);
    XConvertSelection(connection.display, connection.atoms.selection, connection.atoms.uriList,
                      connection.atoms.dropData, connection.proxy, time != 0 ? time : CurrentTime);
    XFlush(connection.display);
    connection.dropPending = true;
    connection.pending = drop;
}

DropRefusal refusalOf(UriListProblem problem)
{
    switch (problem) {
    case UriListProblem::NoProblem:
        return DropRefusal::NotRefused;
    case UriListProblem::NotLocalFile:
        return DropRefusal::NotFiles;
    case UriListProblem::TooLarge:
        return DropRefusal::TooLarge;
    case UriListProblem::Empty:
    case UriListProblem::Malformed:
        break;
    }
    return DropRefusal::Malformed;
}

// The file list the source put on our proxy; sources that would send it in pieces (INCR) offer
// more than any person drags.
FileDrop readDropData(FileDropConnection& connection, const XSelectionEvent& event)
{
    if (event.property == None)
        return {{}, DropRefusal::Failed};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const long maxLongs = static_cast<long>(kMaxUriListBytes / 4 + 1);
    const int status = XGetWindowProperty(connection.display, connection.proxy, connection.atoms.dropData, 0, maxLongs,
                                          True, AnyPropertyType, &type, &format, &count, &after, &data);
    FileDrop drop;
    if (status != Success || data == nullptr || type == None)
        drop.refusal = DropRefusal::Failed;
    else if (type == connection.atoms.incr || after > 0 || count > kMaxUriListBytes)
        drop.refusal = DropRefusal::TooLarge;
    else if (format != 8)
        drop.refusal = DropRefusal::Malformed;
    else {
        UriList list = parseUriList(std::string_view(reinterpret_cast<const char*>(data), count));
        drop.refusal = refusalOf(list.problem);
        drop.paths = std::move(list.paths);
    }
    if (data != nullptr)
        XFree(data);
    XDeleteProperty(connection.display, connection.proxy, connection.atoms.dropData);
    return drop;
}

void finishPending(FileDropConnection& connection, const FileDrop& drop,
                   const std::function<bool(const FileDrop&)>& take)
{
    const PendingDrop pending = connection.pending;
    connection.dropPending = false;
    // A drop that brought no files is not taken, whatever the app says.
    const bool taken = take(drop);
    sendFinished(connection, pending, taken && drop.refusal == DropRefusal::NotRefused);
}

void handleMessage(FileDropConnection& connection, const XClientMessageEvent& message,
                   const std::function<bool(const FileDrop&)>& take)
{
    const Atoms& atoms = connection.atoms;
    const auto source = static_cast<::Window>(message.data.l[0]);
    if (message.message_type == atoms.enter) {
        onEnter(connection, message);
        return;
    }
    // Every other message belongs to the drag that entered last.
    if (source == None || source != connection.drag.source)
        return;
    if (message.message_type == atoms.position)
        sendStatus(connection, connection.drag.offersUriList);
    else if (message.message_type == atoms.leave)
        connection.drag = Drag{};
    else if (message.message_type == atoms.drop)
        onDrop(connection, message, take);
}

void setWindowProperty(Display* display, ::Window window, Atom property, Atom type, long value)
{
    XChangeProperty(display, window, property, type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value),
                    1);
}

}  // namespace

void FileDropConnectionCloser::operator()(FileDropConnection* connection) const
{
    if (connection->dropPending)
        sendFinished(*connection, connection->pending, false);
    // Our window may be gone already; the errors that brings are ours to ignore.
    XDeleteProperty(connection->display, connection->target, connection->atoms.aware);
    XDeleteProperty(connection->display, connection->target, connection->atoms.proxy);
    XDestroyWindow(connection->display, connection->proxy);
    XSync(connection->display, False);
    XCloseDisplay(connection->display);
    XSetErrorHandler(previousHandler);
    dropDisplay = nullptr;
    delete connection;
}

FileDropTarget acceptFileDrops(sf::Window& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    FileDropTarget connection(new FileDropConnection);
    connection->display = display;
    dropDisplay = display;
    previousHandler = XSetErrorHandler(ignoreDropErrors);
    connection->target = static_cast<::Window>(window.getSystemHandle());
    connection->atoms = internAtoms(display);
    const Atoms& atoms = connection->atoms;
    // InputOnly and never mapped: it only receives the sources' messages and the dropped data.
    connection->proxy = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly,
                                      CopyFromParent, 0, nullptr);
    // The protocol has the proxy name itself, so a source can tell a live proxy from a stale one.
    for (const ::Window window : {connection->target, connection->proxy}) {
        setWindowProperty(display, window, atoms.aware, XA_ATOM, kXdndVersion);
        setWindowProperty(display, window, atoms.proxy, XA_WINDOW, static_cast<long>(connection->proxy));
    }
    XFlush(display);
    return connection;
}

FileDropPoll pollFileDrops(FileDropTarget& target, const std::function<bool(const FileDrop&)>& take)
{
    FileDropPoll poll;
    if (!target)
        return poll;
    FileDropConnection& connection = *target;
    while (XPending(connection.display) > 0) {
        XEvent event;
        XNextEvent(connection.display, &event);
        poll.activity = true;
        if (event.type == ClientMessage && event.xclient.format == 32)
            handleMessage(connection, event.xclient, take);
        else if (event.type == SelectionNotify && connection.dropPending &&
                 event.xselection.selection == connection.atoms.selection)
            finishPending(connection, readDropData(connection, event.xselection), take);
    }
    if (connection.dropPending && Clock::now() > connection.pending.deadline) {
        poll.activity = true;
        finishPending(connection, FileDrop{{}, DropRefusal::Failed}, take);
    }
    poll.dragOver = connection.drag.offersUriList;
    return poll;
}
