// A click that Xlib read off the connection inside some other call (a repaint, a pointer query)
// waits in Xlib's own queue, where JUCE never looks until the next event comes through the socket.
// Built on its own, outside the unity batches: it needs the window system's declarations.

// GoogleTest first: the X headers define None, which it uses as a name.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowedSupport.h"

#include "ui/common/PendingInputWake.h"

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

TEST (WindowedPendingInput, AClickXlibReadAheadReachesTheWindowWithoutAnotherEvent)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    PressCounter target;
    target.setBounds (60, 60, 200, 100);
    target.addToDesktop (0);
    target.setVisible (true);
    // Shown and painted, so that nothing else is on its way to the connection.
    brindlex::test::pumpUntil ([&target] { return target.paints > 0; }, "the window's first paint");
    brindlex::test::drainMessages ("the window's first messages");

    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    const auto window = (::Window) target.getPeer()->getNativeHandle();
    auto* other = x->xOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);

    // A click, as the server delivers one to the window's connection.
    auto press = makeButtonEvent (ButtonPress, window, x->xDefaultRootWindow (other));
    auto release = makeButtonEvent (ButtonRelease, window, x->xDefaultRootWindow (other));
    x->xSendEvent (other, window, False, ButtonPressMask, &press);
    x->xSendEvent (other, window, False, ButtonReleaseMask, &release);
    x->xSync (other, False);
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
} // namespace
