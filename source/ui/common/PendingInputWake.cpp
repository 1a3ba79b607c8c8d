// Built on its own, outside the unity batches and the precompiled header: it asks JUCE for the
// window system's declarations (the X headers and JUCE's connection), which no other file sees.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/common/PendingInputWake.h"

#if JUCE_LINUX || JUCE_BSD
// JUCE's way into its loop's handlers of a readable file descriptor (its plug-in wrappers use it).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// JUCE's hidden window for its own messages: what is sent there is read and dropped.
extern ::Window juce_messageWindowHandle;
} // namespace juce
#endif

namespace grovik
{
namespace
{
constexpr int wakeCheckIntervalMs = 25;

#if JUCE_LINUX || JUCE_BSD
::Display* openDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
#endif
} // namespace

PendingInputWake::PendingInputWake() { startTimer (wakeCheckIntervalMs); }

PendingInputWake::~PendingInputWake() { stopTimer(); }

void PendingInputWake::timerCallback()
{
    const bool waits = inputWaits();
    if (waits && inputWaitedAtLastLook)
    {
        inputWaitedAtLastLook = false;
        // What the input does may close the editor that owns this: nothing of it is used after.
        readWaitingInput();
        return;
    }
    inputWaitedAtLastLook = waits;
    wakeIfEventsWait();
}

bool PendingInputWake::wakeIfEventsWait()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = openDisplay();
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Only what Xlib has already read: no round trip, no reading of the socket.
    if (x->xEventsQueued (display, QueuedAlready) <= 0)
        return false;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.format = 32;
    x->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x->xFlush (display);
    return true;
#else
    return false;
#endif
}

bool PendingInputWake::inputWaits()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = openDisplay();
    if (display == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x->xEventsQueued (display, QueuedAlready) > 0)
            return true;
    }
    pollfd socket { x->xConnectionNumber (display), POLLIN, 0 };
    return poll (&socket, 1, 0) > 0 && (socket.revents & POLLIN) != 0;
#else
    return false;
#endif
}

bool PendingInputWake::readWaitingInput()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = openDisplay();
    if (display == nullptr)
        return false;
    // JUCE's own handler of the connection: it reads until nothing waits and passes each event on.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
    return true;
#else
    return false;
#endif
}
} // namespace grovik
