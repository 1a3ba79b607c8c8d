// Built on its own, outside the unity batches: it asks JUCE for the window system's declarations
// (the X headers and JUCE's connection), which no other file sees.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/theme/ShownOnScreen.h"

namespace grovik
{
namespace
{
// Whether the window system shows the window: it and every window it sits in are mapped. An
// embedded window whose host window is unmapped stays mapped itself but is not viewable; a
// window manager unmaps a window it minimises.
bool isWindowViewable (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = (::Window) peer.getNativeHandle();
    if (display == nullptr || window == 0)
        return false;
    XWindowAttributes attributes {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
#else
    return peer.getComponent().isVisible();
#endif
}
} // namespace

bool isShownOnScreen (const juce::Component& component)
{
    // JUCE's own answer covers the components' visibility, the window's presence on the desktop
    // and a minimised window (as the window manager marks it).
    if (! component.isShowing())
        return false;
    auto* peer = component.getPeer();
    return peer != nullptr && isWindowViewable (*peer);
}
} // namespace grovik
