// Built on its own, outside the unity batches: it needs the window system's declarations.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowManagerStandIn.h"

namespace brindlex::test
{
namespace
{
void setWindowState (juce::ComponentPeer& peer, long state, bool mapped)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) peer.getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto wmState = x->xInternAtom (display, "WM_STATE", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The second item
    // is the icon window, here none.
    long value[2] = { state, (long) None };
    x->xChangeProperty (display, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*> (value), 2);
    // The mark is written first, so it is already in place when the map or unmap event arrives.
    if (mapped)
        x->xMapWindow (display, window);
    else
        x->xUnmapWindow (display, window);
    // Waits until the server has handled the requests; False keeps events that are already queued.
    x->xSync (display, False);
}
} // namespace

void minimiseAsAWindowManagerDoes (juce::ComponentPeer& peer)
{
    setWindowState (peer, IconicState, false);
}

void restoreAsAWindowManagerDoes (juce::ComponentPeer& peer)
{
    setWindowState (peer, NormalState, true);
}
} // namespace brindlex::test
