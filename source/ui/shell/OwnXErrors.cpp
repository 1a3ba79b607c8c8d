// Built on its own, outside the unity batches: it asks JUCE for the window system's declarations
// (the X headers and JUCE's connection), which no other file sees.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/shell/OwnXErrors.h"

#if JUCE_LINUX || JUCE_BSD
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
// (which runs until a host attaches its loop) for JUCE's. So the handler reads only these two.
std::atomic<::Display*> ownDisplay { nullptr };
// Null only from the moment the handler is in until the one it replaced is known.
std::atomic<XErrorHandler> replacedHandler { nullptr };

// What follows changes only under this lock, on the message thread or where JUCE closes its
// connection.
std::mutex ownXErrorsLock;
bool handlerInChain = false;
juce::X11Symbols::XSetErrorHandler setErrorHandler = nullptr;
juce::X11Symbols::XCloseDisplay closeDisplay = nullptr;

int takeOwnXErrors (::Display* display, XErrorEvent* error)
{
    // JUCE checks what a failed request returns; like its own handler in a stand-alone app,
    // this one drops the error.
    if (display != nullptr && display == ownDisplay.load (std::memory_order_acquire))
        return 0;

    auto replaced = replacedHandler.load (std::memory_order_acquire);
    while (replaced == nullptr) // the few instructions between putting this in and learning it
    {
        std::this_thread::yield();
        replaced = replacedHandler.load (std::memory_order_acquire);
    }
    return replaced (display, error);
}

// A handler set after ours may have kept ours to hand errors on to: the code stays loaded for it.
void keepCodeLoaded()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&takeOwnXErrors), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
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
        const auto current = setErrorHandler (replacedHandler.load());
        if (current == &takeOwnXErrors)
        {
            handlerInChain = false;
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
    if (ownDisplay.load() == display)
        return;

    // JUCE's symbols live as long as its connection; the close is wrapped once per connection.
    auto* symbols = juce::X11Symbols::getInstance();
    if (symbols->xCloseDisplay != &closeOwnDisplay)
    {
        closeDisplay = symbols->xCloseDisplay;
        symbols->xCloseDisplay = &closeOwnDisplay;
    }
    setErrorHandler = symbols->xSetErrorHandler;

    ownDisplay.store (display, std::memory_order_release);
    if (! handlerInChain)
    {
        replacedHandler.store (nullptr, std::memory_order_release);
        const auto replaced = setErrorHandler (&takeOwnXErrors);
        replacedHandler.store (replaced, std::memory_order_release);
        handlerInChain = true;
    }
}
#else
void keepOwnXErrorsFromHost() {}
#endif
} // namespace grovik
