// A click that Xlib read off the connection inside some other call (a repaint, a pointer query)
// waits in Xlib's own queue, where JUCE never looks until the next event comes through the socket;
// one on the socket waits as long as posted messages keep JUCE's loop from looking there.
// Built on its own, outside the unity batches: it needs the window system's declarations.

// GoogleTest first: the X headers define None, which it uses as a name.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowedSupport.h"

#include "ui/common/PendingInputWake.h"

#include <memory>
#include <poll.h>

namespace
{
struct PressCounter : juce::Component
{
    int presses = 0, paints = 0;
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }
};

XEvent makeButtonEvent (int type, ::Window window, ::Window root)
{
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.window = window;
    event.xbutton.root = root;
    event.xbutton.x = 20;
    event.xbutton.y = 20;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    event.xbutton.time = CurrentTime;
    return event;
}

// A window shown and painted, with nothing else on its way to the connection.
void showAndSettle (PressCounter& target)
{
    target.setBounds (60, 60, 200, 100);
    target.addToDesktop (0);
    target.setVisible (true);
    brindlex::test::pumpUntil ([&target] { return target.paints > 0; }, "the window's first paint");
    brindlex::test::drainMessages ("the window's first messages");
}

// A click on the window, as the server delivers one to the window's connection: sent from a
// connection of its own, which is returned for the caller to close.
::Display* sendClick (PressCounter& target)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* other = x->xOpenDisplay (nullptr);
    if (other == nullptr)
        return nullptr;
    const auto window = (::Window) target.getPeer()->getNativeHandle();
    auto press = makeButtonEvent (ButtonPress, window, x->xDefaultRootWindow (other));
    auto release = makeButtonEvent (ButtonRelease, window, x->xDefaultRootWindow (other));
    x->xSendEvent (other, window, False, ButtonPressMask, &press);
    x->xSendEvent (other, window, False, ButtonReleaseMask, &release);
    x->xSync (other, False);
    return other;
}

TEST (WindowedPendingInput, AClickXlibReadAheadReachesTheWindowWithoutAnotherEvent)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    PressCounter target;
    showAndSettle (target);

    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    auto* other = sendClick (target);
    ASSERT_NE (other, nullptr);
    // A round trip on the window's connection (as a repaint or a pointer query makes) reads the
    // click into Xlib's queue and leaves the socket empty: JUCE's loop, which waits on the socket,
    // has nothing to wake it.
    const int fd = x->xConnectionNumber (display);
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xSync (display, False);
        ASSERT_GT (x->xEventsQueued (display, QueuedAlready), 0);
    }
    pollfd socket { fd, POLLIN, 0 };
    ASSERT_EQ (poll (&socket, 1, 0), 0) << "something besides the click came through the socket";

    // What an open editor keeps running.
    grovik::PendingInputWake wake;
    brindlex::test::pumpUntil ([&target] { return target.presses == 1; }, "the click Xlib had read");
    EXPECT_FALSE (grovik::PendingInputWake::wakeIfEventsWait()) << "nothing waits once the loop has read the queue";
    x->xCloseDisplay (other);
    target.removeFromDesktop();
}

// JUCE's loop reads the connection only once no posted message waits. On a machine that gives the
// message thread less than the timers' work takes, one always does: the window paints and plays
// on, and no click reaches it until the load drops. Here a message that posts itself again each
// time it runs stands for those timers, until the click arrives or a deadline passes.
TEST (WindowedPendingInput, AClickReachesTheWindowWhilePostedMessagesNeverStop)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    PressCounter target;
    showAndSettle (target);
    // What an open editor keeps running.
    grovik::PendingInputWake wake;

    struct Stream
    {
        ::Display* clicker = nullptr;
        double deadline = 0.0;
        bool running = true, timedOut = false, clickWhileRunning = false;
    };
    auto stream = std::make_shared<Stream>();
    // Far longer than the look that finds the click takes, however late a busy machine runs it.
    stream->deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    std::function<void()> next;
    next = [stream, &next, &target] {
        // The click comes once the loop is inside the stream, as it came to the playing window.
        if (stream->clicker == nullptr)
            stream->clicker = sendClick (target);
        if (target.presses > 0)
            stream->clickWhileRunning = true;
        else if (stream->clicker == nullptr || juce::Time::getMillisecondCounterHiRes() > stream->deadline)
            stream->timedOut = true;
        else
        {
            juce::MessageManager::callAsync (next);
            return;
        }
        stream->running = false;
    };
    juce::MessageManager::callAsync (next);

    brindlex::test::pumpUntil ([&stream] { return ! stream->running; }, "the end of the posted messages");
    ASSERT_NE (stream->clicker, nullptr);
    EXPECT_TRUE (stream->clickWhileRunning) << "the click waited until the posted messages stopped";
    EXPECT_FALSE (stream->timedOut);
    brindlex::test::pumpUntil ([&target] { return target.presses == 1; }, "the click");
    juce::X11Symbols::getInstance()->xCloseDisplay (stream->clicker);
    target.removeFromDesktop();
}
} // namespace
