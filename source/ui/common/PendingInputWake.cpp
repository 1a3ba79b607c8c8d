// Built on its own, outside the unity batches and the precompiled header: it asks JUCE for the
// window system's declarations (the X headers and JUCE's connection), which no other file sees.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/common/PendingInputWake.h"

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
}

PendingInputWake::PendingInputWake() { startTimer (wakeCheckIntervalMs); }

PendingInputWake::~PendingInputWake() { stopTimer(); }

void PendingInputWake::timerCallback() { wakeIfEventsWait(); }

bool PendingInputWake::wakeIfEventsWait()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr)
        return false;
    auto* display = windowSystem->getDisplay();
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
} // namespace grovik
