// Built on its own, outside the unity batches: it asks JUCE for the window system's declarations
// (the X headers and JUCE's connection), which no other file sees.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/shell/OwnXErrors.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xproto.h>

#include <dlfcn.h>
#endif

namespace grovik
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Xlib's hook for one error code of one connection, which turns the error from its wire form into
// the one handlers get: an error for which it answers False reaches no handler at all. Xlib calls
// it on whichever thread reads the connection, with the connection locked.
using WireToError = Bool (*) (::Display*, XErrorEvent*, xError*);

Bool dropError (::Display*, XErrorEvent*, xError*) { return False; }
} // namespace

void keepOwnXErrorsFromHost()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    // The Xlib JUCE loaded, which owns its connection; JUCE's symbols keep it loaded.
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;
    using SetWireToError = WireToError (*) (::Display*, int, WireToError);
    if (const auto setWireToError = reinterpret_cast<SetWireToError> (dlsym (xlib, "XESetWireToError")))
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // No error carries the code 0.
        for (int code = 1; code <= LastExtensionError; ++code)
            setWireToError (display, code, &dropError);
    }
    dlclose (xlib);
}
#else
void keepOwnXErrorsFromHost() {}
#endif
} // namespace grovik
