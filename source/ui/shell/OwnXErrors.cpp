// Built on its own, outside the unity batches: it asks JUCE for the window system's declarations
// (the X headers and JUCE's connection), which no other file sees.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/shell/OwnXErrors.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xproto.h>

#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#endif

namespace grovik
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Xlib calls the handler on whichever thread reads the connection an error came on: the host's
// threads for its connections, the host's message thread or the plug-in's own message thread
// (which runs until a host attaches its loop) for JUCE's. So the handler reads only these atomics
// and a count of its own thread's.
std::atomic<::Display*> ownDisplay { nullptr };

// The handlers ours hands errors on to, the last the one it hands to first. Each time ours goes
// back in front of the handler then in force (a host's trap put back the handler it saved and so
// took ours out, or the host set another), that one is added: a handler set after ours may have
// kept ours to hand errors on to, and calls it again with the same error, which ours then hands
// one further down instead of back to it. A full list loses its last entry instead of growing.
// The last entry is null only from the moment ours is set until the one in force before is known.
constexpr int maxHandedOn = 16;
std::atomic<XErrorHandler> handedOn[maxHandedOn] {};
std::atomic<int> handedOnCount { 0 };

// How many of this thread's calls of takeOwnXErrors are handing an error on at the moment.
thread_local int handingOn = 0;

// What follows changes only under this lock, on the message thread or where JUCE closes its
// connection.
std::mutex ownXErrorsLock;
// Ours was set here and not taken out here (a host may have taken it out meanwhile).
bool handlerInChain = false;
juce::X11Symbols::XSetErrorHandler setErrorHandler = nullptr;
juce::X11Symbols::XCloseDisplay closeDisplay = nullptr;

// The handler an error goes to from `depth` calls of ours on this thread; null where there is none.
XErrorHandler handlerBelow (int depth)
{
    for (;;)
    {
        const auto count = handedOnCount.load (std::memory_order_acquire);
        if (depth >= count)
            return nullptr;
        if (const auto next = handedOn[count - 1 - depth].load (std::memory_order_acquire))
            return next;
        std::this_thread::yield(); // the few instructions between setting ours and learning what it replaced
    }
}

int takeOwnXErrors (::Display* display, XErrorEvent* error)
{
    // JUCE checks what a failed request returns; like its own handler in a stand-alone app,
    // this one drops the error.
    if (display != nullptr && display == ownDisplay.load (std::memory_order_acquire))
        return 0;

    const auto next = handlerBelow (handingOn);
    if (next == nullptr) // handed round more often than ours was ever put in front: it ends here
        return 0;
    ++handingOn;
    const auto result = next (display, error);
    --handingOn;
    return result;
}

// A handler set after ours may have kept ours to hand errors on to: the code stays loaded for it.
void keepCodeLoaded()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&takeOwnXErrors), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// Puts ours in front of the handler in force unless ours is that one. Xlib tells which handler
// is in force only as it sets another, so ours is set: the answer is ours (nothing changed) or
// the one ours now stands in front of. An error that comes meanwhile waits for the answer
// instead of going to a handler no longer in force.
void putInFront()
{
    const auto count = handedOnCount.load();
    const auto last = std::min (count, maxHandedOn - 1);
    const auto lost = handedOn[last].load();
    handedOn[last].store (nullptr, std::memory_order_release);
    handedOnCount.store (last + 1, std::memory_order_release);

    const auto inForce = setErrorHandler (&takeOwnXErrors);
    if (inForce == &takeOwnXErrors)
    {
        if (last < count) // the full list's entry, still the one to hand to (a new one stays unread)
            handedOn[last].store (lost, std::memory_order_release);
        handedOnCount.store (count, std::memory_order_release);
        return;
    }
    handedOn[last].store (inForce, std::memory_order_release);
    handlerInChain = true;
}

// Xlib's hook for one error code of one connection, which turns the error from its wire form into
// the one handlers get: an error for which it answers False reaches no handler at all.
using WireToError = Bool (*) (::Display*, XErrorEvent*, xError*);

Bool dropError (::Display*, XErrorEvent*, xError*) { return False; }

// Whatever handler is in force (the host's, a trap's, one set later), an error of JUCE's
// connection never reaches it. The hooks live with the connection and go when it closes.
void dropEveryErrorOf (::Display* display)
{
    // The Xlib JUCE loaded, which owns its connection; JUCE's symbols keep it loaded.
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;
    using SetWireToError = WireToError (*) (::Display*, int, WireToError);
    if (const auto setWireToError = reinterpret_cast<SetWireToError> (dlsym (xlib, "XESetWireToError")))
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Set again for each editor: a library that set a hook of its own since loses it. No
        // error carries the code 0.
        for (int code = 1; code <= LastExtensionError; ++code)
            setWireToError (display, code, &dropError);
    }
    dlclose (xlib);
}

// JUCE's close of its connection: the connection's last errors (its close waits for every answer)
// still come to takeOwnXErrors, then the handler goes.
int closeOwnDisplay (::Display* display)
{
    const auto closed = closeDisplay (display);

    std::lock_guard<std::mutex> lock (ownXErrorsLock);
    if (display != ownDisplay.load())
        return closed;
    ownDisplay.store (nullptr, std::memory_order_release);
    if (handlerInChain)
    {
        const auto count = handedOnCount.load();
        const auto current = setErrorHandler (handedOn[count - 1].load());
        if (current == &takeOwnXErrors)
        {
            handlerInChain = false;
            if (count > 1)
            {
                // The one put back was in force when ours went back in front of it, and may
                // have kept ours from before: ours hands what it gets from it further down.
                handedOnCount.store (count - 1, std::memory_order_release);
                keepCodeLoaded();
            }
        }
        else
        {
            // A handler set later: it stays in force, and ours, which now hands every error
            // on, stays in its chain.
            setErrorHandler (current);
            keepCodeLoaded();
        }
    }
    return closed;
}
} // namespace

void keepOwnXErrorsFromHost()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    std::lock_guard<std::mutex> lock (ownXErrorsLock);
    if (ownDisplay.load() != display)
    {
        // JUCE's symbols live as long as its connection; the close is wrapped once per connection.
        auto* symbols = juce::X11Symbols::getInstance();
        if (symbols->xCloseDisplay != &closeOwnDisplay)
        {
            closeDisplay = symbols->xCloseDisplay;
            symbols->xCloseDisplay = &closeOwnDisplay;
        }
        setErrorHandler = symbols->xSetErrorHandler;
        ownDisplay.store (display, std::memory_order_release);
    }
    // What an earlier editor set is no proof: a host's trap open while it was made puts back the
    // handler it saved as it ends, which takes ours out.
    putInFront();
    dropEveryErrorOf (display);
}
#else
void keepOwnXErrorsFromHost() {}
#endif
} // namespace grovik
