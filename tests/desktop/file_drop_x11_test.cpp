// XDND as our window speaks it, against a source of the test's own on another X connection: the
// properties, the replies, and what reaches the app, for drops that go well and damaged ones.
// The real toolkit's drag is tested end to end in tests/e2e/test_file_drop.py.

#include "desktop/file_drop.hpp"
#include "desktop/uri_list.hpp"

#include <SFML/Window/Window.hpp>

// Before Xlib, whose None macro would break gtest's own None.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How a source answers our request for its files.
enum class Answer { UriList, NoData, Incr, SixteenBit, Silent, Vanish };

// A second X client acting as a drag source. It owns a small unmapped window whose id goes out in
// data.l[0] of every message it sends. It also answers the target's selection requests in the way
// set by answer.
class Source {
public:
    Source()
        : display(XOpenDisplay(nullptr))
    {
        // XSync makes the window exist on the server before its id is put into any message.
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XSync(display, False);
    }
    ~Source()
    {
        // The window may already be gone, because Answer::Vanish destroys it and sets it to None.
        if (window != None)
            XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    ::Window property(::Window of, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long value = 0;
        // Reads only the first 32-bit item. Xlib hands format-32 data back as longs, hence the
        // long read. An absent property, another format or more than one item all give 0, which is
        // None.
        if (XGetWindowProperty(display, of, atom(name), 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && format == 32 && count == 1)
            value = *reinterpret_cast<long*>(data);
        if (data != nullptr)
            XFree(data);
        return static_cast<::Window>(value);
    }

    void send(::Window to, const char* type, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0)
    {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = to;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        // Every XDND message names its source in data.l[0], which is how the target tells this
        // source from another.
        event.xclient.data.l[0] = static_cast<long>(window);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, to, False, NoEventMask, &event);
        // Flushes at once, since the loop that follows only polls and would otherwise leave the
        // message buffered.
        XFlush(display);
    }

    // Enter offering text/uri-list among three types, then a position in the middle of the screen.
    void enter(::Window to, bool uriList = true)
    {
        // The high byte of l[1] carries version 5. Bit 0 is clear, so the three atoms in l[2..4]
        // are the whole type list.
        send(to, "XdndEnter", 5L << 24, static_cast<long>(atom("text/plain")),
             static_cast<long>(atom(uriList ? "text/uri-list" : "UTF8_STRING")), static_cast<long>(atom("STRING")));
        // l[2] packs the root position as x << 16 | y, which is 640 and 512 here; l[4] is the
        // action asked for.
        send(to, "XdndPosition", 0, 640L << 16 | 512, CurrentTime, static_cast<long>(atom("XdndActionCopy")));
    }

    void drop(::Window to)
    {
        // The source must own XdndSelection before it sends XdndDrop, because the target fetches
        // the files by converting that selection. Its SelectionRequest is answered inside await.
        XSetSelectionOwner(display, atom("XdndSelection"), window, CurrentTime);
        send(to, "XdndDrop", 0, CurrentTime);
    }

    // The client message of this type that reaches the source within timeout, polling the
    // target meanwhile as the frame loop does and answering its requests for the files.
    std::optional<XClientMessageEvent> await(const char* type, FileDropTarget& target,
                                             const std::function<bool(const FileDrop&)>& take,
                                             std::chrono::milliseconds timeout = std::chrono::milliseconds(8000))
    {
        // Each pass polls the target first, as the app's frame loop would, and then drains this
        // connection. Events other than SelectionRequest and the awaited type are dropped. A type
        // that is never sent, such as "none", makes await simply pump the target for the whole
        // timeout.
        const Clock::time_point deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            // lastPoll keeps the result of the most recent poll, so tests can check dragOver after
            // the wait.
            lastPoll = pollFileDrops(target, take);
            // Once Vanish has destroyed the window, nothing more is read from the queue.
            while (window != None && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest)
                    answerRequest(event.xselectionrequest);
                else if (event.type == ClientMessage && event.xclient.message_type == atom(type))
                    return event.xclient;
            }
            // A short pause between passes, so the wait does not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    Display* display;
    ::Window window = None;
    Answer answer = Answer::UriList;
    // One file URI with an escaped space, which the target should decode to "/tmp/a b.png".
    std::string data = "file:///tmp/a%20b.png\r\n";
    FileDropPoll lastPoll;

private:
    // Each Answer gives a different reply. UriList and SixteenBit store data, Incr announces a
    // transfer that never follows, and NoData replies with property None. Silent sends no reply at
    // all, and Vanish drops the window mid-transfer.
    void answerRequest(const XSelectionRequestEvent& request)
    {
        // No SelectionNotify is sent, so the target is left to end the transfer on its own.
        if (answer == Answer::Silent)
            return;
        if (answer == Answer::Vanish) {
            XDestroyWindow(display, window);
            XSync(display, False);
            window = None;
            return;
        }
        // The property named in the request is filled, and the same name goes back in the notify.
        // Only NoData replaces it with None, which tells the requestor that the conversion failed.
        Atom property = request.property;
        if (answer == Answer::UriList)
            XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        else if (answer == Answer::Incr) {
            // An INCR property whose single item is 1 << 22, that is 4194304 bytes, promises a
            // piecewise transfer that this source never delivers.
            long size = 1 << 22;
            XChangeProperty(display, request.requestor, property, atom("INCR"), 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
        } else if (answer == Answer::SixteenBit)
            XChangeProperty(display, request.requestor, property, request.target, 16, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size() / 2));
        else
            property = None;
        // The notify echoes the request's requestor, selection, target and time, so the target can
        // match it to its request.
        XEvent notify;
        std::memset(&notify, 0, sizeof notify);
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.property = property;
        notify.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &notify);
        XFlush(display);
    }
};

// Members are built in declaration order: the SFML window, then the drop target set up on it, then
// the source on its own connection.
class FileDropX11 : public testing::Test {
protected:
    FileDropX11()
        : window(sf::VideoMode(100, 100), "Drop test")
        , target(acceptFileDrops(window))
    {
    }

    ::Window proxy() { return source.property(window.getSystemHandle(), "XdndProxy"); }

    // Takes every drop with the given answer and records it.
    std::function<bool(const FileDrop&)> recordInto(std::vector<FileDrop>& drops, bool taken = true)
    {
        // The lambda holds drops by reference, so the vector must outlive every await that uses
        // it. Its return value tells the target whether the app took the drop.
        return [&drops, taken](const FileDrop& drop) {
            drops.push_back(drop);
            return taken;
        };
    }

    sf::Window window;
    FileDropTarget target;
    Source source;
};

TEST_F(FileDropX11, OurWindowAndItsProxyAnnounceVersion5AndTheProxyNamesItself)
{
    // acceptFileDrops must have succeeded before any property can be checked.
    ASSERT_TRUE(target);
    const ::Window ours = window.getSystemHandle();
    const ::Window proxyWindow = proxy();
    ASSERT_NE(proxyWindow, None);
    EXPECT_NE(proxyWindow, ours);
    EXPECT_EQ(source.property(ours, "XdndAware"), 5u);
    EXPECT_EQ(source.property(proxyWindow, "XdndAware"), 5u);
    // The proxy's own XdndProxy names itself, and it is an unmapped InputOnly window.
    EXPECT_EQ(source.property(proxyWindow, "XdndProxy"), proxyWindow);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(source.display, proxyWindow, &attributes), 0);
    EXPECT_EQ(attributes.c_class, InputOnly);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
}

TEST_F(FileDropX11, FileListIsAcceptedAsCopyAndTheSourceLearnsWhetherTheAppTookIt)
{
    // Both passes use the same target, so the second also shows that a finished drop leaves the
    // target ready for the next one.
    for (const bool taken : {true, false}) {
        std::vector<FileDrop> drops;
        source.enter(proxy());
        const auto status = source.await("XdndStatus", target, recordInto(drops, taken));
        ASSERT_TRUE(status);
        // Every message goes to the proxy, so the status must name the proxy and not our window.
        EXPECT_EQ(static_cast<::Window>(status->data.l[0]), proxy()) << "the status names the window addressed";
        // Bit 0 of l[1] is the accept flag.
        EXPECT_EQ(status->data.l[1] & 1, 1);
        EXPECT_EQ(static_cast<Atom>(status->data.l[4]), source.atom("XdndActionCopy"));
        EXPECT_TRUE(source.lastPoll.dragOver);

        source.drop(proxy());
        const auto finished = source.await("XdndFinished", target, recordInto(drops, taken));
        ASSERT_TRUE(finished);
        // The finished message reports success in bit 0 of l[1] and the action in l[2]. Both
        // follow what the app's callback returned, so a drop that was not taken gives 0 and None.
        EXPECT_EQ(finished->data.l[1] & 1, taken ? 1 : 0);
        EXPECT_EQ(static_cast<Atom>(finished->data.l[2]), taken ? source.atom("XdndActionCopy") : None);
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].refusal, DropRefusal::NotRefused);
        EXPECT_EQ(drops[0].paths, std::vector<std::string>{"/tmp/a b.png"});
        // The hover ends once the drop is finished.
        EXPECT_FALSE(source.lastPoll.dragOver);
    }
}

TEST_F(FileDropX11, TypesBeyondThreeAreReadFromTheSourcesTypeList)
{
    // text/uri-list is fifth, beyond the three slots that XdndEnter can carry.
    const Atom types[] = {source.atom("text/plain"), source.atom("STRING"), source.atom("TEXT"),
                          source.atom("UTF8_STRING"), source.atom("text/uri-list")};
    std::vector<long> values(std::begin(types), std::end(types));
    XChangeProperty(source.display, source.window, source.atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values.data()), static_cast<int>(values.size()));
    // Bit 0 of l[1] tells the target to read the XdndTypeList property on the source window
    // instead of l[2..4].
    source.send(proxy(), "XdndEnter", 5L << 24 | 1);
    source.send(proxy(), "XdndPosition", 0, 640L << 16 | 512, CurrentTime, static_cast<long>(source.atom("XdndActionCopy")));
    std::vector<FileDrop> drops;
    const auto status = source.await("XdndStatus", target, recordInto(drops));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->data.l[1] & 1, 1);
}

TEST_F(FileDropX11, DragWithoutAFileListIsRefusedAndItsDropFinishedAtOnce)
{
    std::vector<FileDrop> drops;
    // This enter offers text/plain, UTF8_STRING and STRING, but no uri-list.
    source.enter(proxy(), false);
    const auto status = source.await("XdndStatus", target, recordInto(drops));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->data.l[1] & 1, 0);
    // A refused drag gets action None in l[4] and does not count as a hover.
    EXPECT_EQ(static_cast<Atom>(status->data.l[4]), None);
    EXPECT_FALSE(source.lastPoll.dragOver);
    source.drop(proxy());
    // The drop is still finished with failure, and the app still sees one drop, marked NotFiles.
    const auto finished = source.await("XdndFinished", target, recordInto(drops));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->data.l[1] & 1, 0);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].refusal, DropRefusal::NotFiles);
}

TEST_F(FileDropX11, LeaveEndsTheHoverAndMessagesOfAnotherSourceAreIgnored)
{
    std::vector<FileDrop> drops;
    source.enter(proxy());
    ASSERT_TRUE(source.await("XdndStatus", target, recordInto(drops)));
    EXPECT_TRUE(source.lastPoll.dragOver);

    // The stranger's messages carry its own window in l[0], so the target, already busy with
    // source, answers neither within 500 ms.
    Source stranger;
    stranger.send(proxy(), "XdndPosition", 0, 640L << 16 | 512, CurrentTime, 0);
    EXPECT_FALSE(stranger.await("XdndStatus", target, recordInto(drops), std::chrono::milliseconds(500)));
    stranger.send(proxy(), "XdndDrop", 0, CurrentTime);
    EXPECT_FALSE(stranger.await("XdndFinished", target, recordInto(drops), std::chrono::milliseconds(500)));

    source.send(proxy(), "XdndLeave");
    // XdndLeave gets no reply, so this only pumps the target for 300 ms before dragOver is
    // checked.
    source.await("none", target, recordInto(drops), std::chrono::milliseconds(300));
    EXPECT_FALSE(source.lastPoll.dragOver);
    EXPECT_TRUE(drops.empty());
}

struct DamagedCase {
    const char* name;
    Answer answer;
    std::string data;
    DropRefusal refusal;
};

// Printed by its name, as GoogleTest names the case.
void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

// DamagedDrop runs the FileDropX11 fixture once for each DamagedCase.
class DamagedDrop : public FileDropX11, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedDrop, IsRefusedAndTheSourceIsStillToldItEnded)
{
    source.answer = GetParam().answer;
    source.data = GetParam().data;
    std::vector<FileDrop> drops;
    source.enter(proxy());
    ASSERT_TRUE(source.await("XdndStatus", target, recordInto(drops)));
    source.drop(proxy());
    const auto finished = source.await("XdndFinished", target, recordInto(drops));
    // The target must send XdndFinished even when the data was bad or never came.
    ASSERT_TRUE(finished) << "no XdndFinished: the source would wait for ever";
    EXPECT_EQ(finished->data.l[1] & 1, 0);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].refusal, GetParam().refusal);
    EXPECT_TRUE(drops[0].paths.empty());
}

// The Nul case uses an explicit length of 11 to keep the embedded NUL byte. HugeList is 8 bytes
// over kMaxUriListBytes, so it is refused as TooLarge. The case name also names each test.
INSTANTIATE_TEST_SUITE_P(
    Answers, DamagedDrop,
    testing::Values(DamagedCase{"NoData", Answer::NoData, "", DropRefusal::Failed},
                    DamagedCase{"NeverAnswers", Answer::Silent, "", DropRefusal::Failed},
                    DamagedCase{"InPieces", Answer::Incr, "", DropRefusal::TooLarge},
                    DamagedCase{"SixteenBitItems", Answer::SixteenBit, "file:///tmp/a.png\r\n", DropRefusal::Malformed},
                    DamagedCase{"BadEscape", Answer::UriList, "file:///tmp/a%zz.png\r\n", DropRefusal::Malformed},
                    DamagedCase{"Nul", Answer::UriList, std::string("file:///a\0b", 11), DropRefusal::Malformed},
                    DamagedCase{"EmptyList", Answer::UriList, "", DropRefusal::Malformed},
                    DamagedCase{"WebAddress", Answer::UriList, "https://example.com/a.png\r\n", DropRefusal::NotFiles},
                    DamagedCase{"HugeList", Answer::UriList, std::string(kMaxUriListBytes + 8, '#'),
                                DropRefusal::TooLarge}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

TEST_F(FileDropX11, SourceThatVanishesMidDropEndsInAFailureAndTheNextDropWorks)
{
    source.answer = Answer::Vanish;
    std::vector<FileDrop> drops;
    source.enter(proxy());
    ASSERT_TRUE(source.await("XdndStatus", target, recordInto(drops)));
    source.drop(proxy());
    // This waits up to 7 s for the single Failed drop, pumping the target meanwhile, because the
    // vanished source never answers.
    source.await("none", target, recordInto(drops), std::chrono::milliseconds(7000));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].refusal, DropRefusal::Failed);

    // A new source is needed because the old window is gone. Its successful drop shows that the
    // failure left the target usable.
    Source next;
    next.enter(proxy());
    ASSERT_TRUE(next.await("XdndStatus", target, recordInto(drops)));
    next.drop(proxy());
    const auto finished = next.await("XdndFinished", target, recordInto(drops));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->data.l[1] & 1, 1);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[1].paths, std::vector<std::string>{"/tmp/a b.png"});
}

}  // namespace
