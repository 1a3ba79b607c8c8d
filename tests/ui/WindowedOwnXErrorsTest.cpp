// The editor in a host whose X error handler ends the process on any error it did not expect (as
// a host on GDK's older toolkit does). The plug-in's requests go out on JUCE's own connection; an
// error one of them causes (a window the host has just destroyed) must never reach that handler,
// while every error of the host's own connection still does. Each case runs in a process of its
// own, which the handler may end. Built on its own, outside the unity batches: it needs the window
// system's declarations.

// GoogleTest first: the X headers define None, which it uses as a name.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoop.h"
#include "TestEnvironment.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/shell/OwnXErrors.h"
#include "ui/theme/ShownOnScreen.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <utility>

namespace
{
// How a child process ends: the test reads what reached the host's handler from it.
enum ChildEnd : int
{
    nothingReachedTheHost = 0,
    setupFailed = 2,
    pluginErrorReachedTheHost = 3,
    hostErrorReachedTheHost = 4,
    windowNeverMissing = 5,
};

[[noreturn]] void endChild (int code)
{
    std::fflush (stderr);
    juce::File (brindlex::test::privateRoot()).deleteRecursively();
    std::_Exit (code);
}

[[noreturn]] void setupFails (const char* what)
{
    std::fprintf (stderr, "setup failed: %s\n", what);
    endChild (setupFailed);
}

// The message loop until `condition` holds; false after the tests' usual deadline.
bool pumpInChild (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + brindlex::test::defaultWaitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

std::atomic<::Display*> hostConnection { nullptr };

int hostEndsOnAnyError (::Display* display, XErrorEvent* error)
{
    const bool hosts = display == hostConnection.load();
    std::fprintf (stderr, "host's X error handler: error %d, request %d, on %s\n", (int) error->error_code,
                  (int) error->request_code, hosts ? "the host's connection" : "the plug-in's connection");
    endChild (hosts ? hostErrorReachedTheHost : pluginErrorReachedTheHost);
}

// JUCE asks the server which window has the focus, then walks up from that window. The host's
// window is destroyed between the two, as the host or the window manager destroys it while the
// editor closes: JUCE's walk meets a window that is gone.
juce::X11Symbols::XGetInputFocus juceGetInputFocus = nullptr;
juce::X11Symbols::XQueryTree juceQueryTree = nullptr;
::Window windowToDestroy = 0;
bool destroyedWhileAsked = false, queriedAfterItWent = false, queryFailed = false;

void askFocusThenHostDestroysIt (::Display* display, ::Window* focus, int* revert)
{
    juceGetInputFocus (display, focus, revert);
    if (display != hostConnection.load() && windowToDestroy != 0 && *focus == windowToDestroy)
    {
        auto* x = juce::X11Symbols::getInstance();
        x->xDestroyWindow (hostConnection, windowToDestroy);
        x->xSync (hostConnection, False);
        destroyedWhileAsked = true;
    }
}

Status queryTreeNoting (::Display* display, ::Window window, ::Window* root, ::Window* parent, ::Window** children,
                        unsigned int* count)
{
    const auto status = juceQueryTree (display, window, root, parent, children, count);
    if (display != hostConnection.load() && destroyedWhileAsked && window == windowToDestroy)
    {
        queriedAfterItWent = true;
        queryFailed = status == 0;
    }
    return status;
}

::Window makeHostWindow (::Display* host, unsigned int width, unsigned int height)
{
    XSetWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xCreateWindow (host, DefaultRootWindow (host), 0, 0, width, height, 0,
                                                           CopyFromParent, InputOutput, nullptr, 0, &attributes);
}

// The host's own connection, opened before JUCE's.
::Display* openHostConnection()
{
    auto* x = juce::X11Symbols::getInstance();
    if (! x->loadAllSymbols())
        setupFails ("no Xlib");
    auto* host = x->xOpenDisplay (nullptr);
    if (host == nullptr)
        setupFails ("the host's connection did not open");
    hostConnection = host;
    // The host started first and named what a window manager names (the test display runs
    // none), so JUCE finds those names when it connects, as on a desktop.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        x->xInternAtom (host, name, False);
    x->xSync (host, False);
    return host;
}

// A request on `connection` about a window that is gone, and its answer: an error of that
// connection, handled before this returns.
void requestAboutAWindowGone (::Display* connection)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto gone = makeHostWindow (hostConnection, 10, 10);
    x->xDestroyWindow (hostConnection, gone);
    x->xSync (hostConnection, False);
    const auto request = [&] {
        x->xMapWindow (connection, gone);
        x->xSync (connection, False);
    };
    if (connection == hostConnection.load())
    {
        request();
        return;
    }
    juce::XWindowSystemUtilities::ScopedXLock lock;
    request();
}

enum class Way
{
    focusLeavesAsTheFocusedWindowGoes,
    hostWindowGoesBeforeTheEditor,
};

// The host: its own connection, its handler (in force before the editor exists), a window the
// editor sits in and a window of its own that has the focus. Then the way the editor meets a window
// already gone, then an error of the host's own connection. Never returns.
[[noreturn]] void runHostWithEditor (Way way)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* host = openHostConnection();
    x->xSetErrorHandler (&hostEndsOnAnyError);

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        setupFails ("no display");

    const auto hostWindow = makeHostWindow (host, 1200, 700);
    const auto focusWindow = makeHostWindow (host, 40, 40);
    x->xMapWindow (host, hostWindow);
    x->xMapWindow (host, focusWindow);
    x->xSync (host, False);

    grovik::GrovikAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->addToDesktop (0, reinterpret_cast<void*> (hostWindow));
    editor->setVisible (true);
    if (! pumpInChild ([&] { return grovik::isShownOnScreen (*editor); }))
        setupFails ("the editor never showed in the host's window");
    const auto editorWindow = (::Window) editor->getPeer()->getNativeHandle();

    if (way == Way::focusLeavesAsTheFocusedWindowGoes)
    {
        x->xSetInputFocus (host, focusWindow, RevertToParent, CurrentTime);
        x->xSync (host, False);
        ::Window focus = 0;
        int revert = 0;
        x->xGetInputFocus (host, &focus, &revert);
        if (focus != focusWindow)
            setupFails ("the host's window did not take the focus");

        juceGetInputFocus = std::exchange (x->xGetInputFocus, &askFocusThenHostDestroysIt);
        juceQueryTree = std::exchange (x->xQueryTree, &queryTreeNoting);
        windowToDestroy = focusWindow;

        // What the host's embedding sends the editor's window as the host's window loses the focus.
        XEvent focusOut {};
        focusOut.xclient.type = ClientMessage;
        focusOut.xclient.window = editorWindow;
        focusOut.xclient.message_type = x->xInternAtom (host, "_XEMBED", False);
        focusOut.xclient.format = 32;
        focusOut.xclient.data.l[0] = CurrentTime;
        focusOut.xclient.data.l[1] = 5; // XEMBED_FOCUS_OUT
        x->xSendEvent (host, editorWindow, False, NoEventMask, &focusOut);
        x->xFlush (host);
        // The plug-in's query about the window must have failed (the error is real), and on its
        // own connection.
        if (! pumpInChild ([] { return queriedAfterItWent; }) || ! queryFailed)
            endChild (windowNeverMissing);
    }
    else
    {
        x->xDestroyWindow (host, hostWindow);
        x->xSync (host, False);
        // The editor's window went with the host's: JUCE destroys it again and waits for the answer.
        editor.reset();
    }
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xSync (display, False);
    }

    // An error of the host's own connection.
    requestAboutAWindowGone (host);
    endChild (nothingReachedTheHost);
}

TEST (WindowedOwnXErrorsDeathTest, AnErrorOfThePluginsRequestsNeverReachesTheHostsHandler)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const struct
    {
        Way way;
        const char* name;
    } ways[] = {
        { Way::focusLeavesAsTheFocusedWindowGoes, "the focus leaves the editor as the focused window goes" },
        { Way::hostWindowGoesBeforeTheEditor, "the host's window goes before the editor" },
    };
    for (const auto& w : ways)
    {
        SCOPED_TRACE (w.name);
        EXPECT_EXIT (runHostWithEditor (w.way), ::testing::ExitedWithCode (hostErrorReachedTheHost),
                     "request 8, on the host's connection");
    }
}

// Xlib's own way of setting the process's handler, which stays when JUCE's connection is closed.
using ErrorHandler = int (*) (::Display*, XErrorEvent*);
ErrorHandler setHandler (ErrorHandler handler)
{
    static const auto set = [] {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        return x11 != nullptr ? reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler"))
                              : nullptr;
    }();
    if (set == nullptr)
        setupFails ("no XSetErrorHandler");
    return set (handler);
}

int hostsHandler (::Display*, XErrorEvent*) { return 0; }
int laterHandler (::Display*, XErrorEvent*) { return 0; }

const char* nameOf (ErrorHandler handler)
{
    return handler == &hostsHandler ? "the host's" : handler == &laterHandler ? "the later one" : "another";
}

// The plug-in leaves the process's handler as the host sets it: the one in force stays while the
// editor is open and after JUCE closes its connection (as the plug-in's code is about to be
// unloaded), where no handler of the plug-in's code may be left for Xlib to call.
[[noreturn]] void handlerInForceAroundJucesConnection (bool handlerSetLater)
{
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        setupFails ("no display");
    setHandler (&hostsHandler);
    grovik::keepOwnXErrorsFromHost();
    const auto withTheEditor = setHandler (&hostsHandler);
    if (handlerSetLater)
        setHandler (&laterHandler);

    juce::XWindowSystem::deleteInstance();

    const auto afterTheClose = setHandler (&hostsHandler);
    std::fprintf (stderr, "in force with the editor: %s; after the close: %s\n", nameOf (withTheEditor),
                  nameOf (afterTheClose));
    endChild (0);
}

TEST (WindowedOwnXErrorsDeathTest, TheProcesssHandlerStaysTheOneTheHostSet)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    for (const bool later : { false, true })
    {
        SCOPED_TRACE (later ? "a handler set later" : "the host's alone");
        EXPECT_EXIT (handlerInForceAroundJucesConnection (later), ::testing::ExitedWithCode (0),
                     later ? "in force with the editor: the host's; after the close: the later one"
                           : "in force with the editor: the host's; after the close: the host's");
    }
}

// What a host does with the process's handler around the plug-in's first editor.
enum class Meanwhile
{
    // Nothing: the host's handler stays in force.
    nothing,
    // A trap of GDK's older toolkit is open while the editor is made: the trap saves the handler
    // in force and sets its own, and its end puts back the one it saved.
    trapOpenWhileTheFirstEditorIsMade,
    // A handler set after the first editor that hands every error to the one it replaced.
    handlerSetLaterHandsOn,
    // A trap opened after the first editor was made, around a call of the host's own.
    trapOpenedLater,
};

struct ErrorsSeen
{
    std::atomic<int> hosts { 0 }, plugins { 0 };

    void note (::Display* display) { ++(display == hostConnection.load() ? hosts : plugins); }
};
ErrorsSeen atHostsHandler, atTrap, atLaterHandler;
ErrorHandler laterHandlersNext = nullptr;

int hostsHandlerNoting (::Display* display, XErrorEvent*)
{
    atHostsHandler.note (display);
    return 0;
}
int trapNoting (::Display* display, XErrorEvent*)
{
    atTrap.note (display);
    return 0;
}
int laterHandlerHandingOn (::Display* display, XErrorEvent* error)
{
    atLaterHandler.note (display);
    return laterHandlersNext (display, error);
}

// The first editor made with `meanwhile`, closed and made again, then closed and JUCE's
// connection closed (the plug-in's last instance goes). An error of the plug-in's connection and
// one of the host's come right after the first editor is made (inside the trap around it), then
// with the first editor still open once the host is done making it (the trap around it ended, the
// later handler set, the later trap open), and with the second editor; the host's connection has
// one more after JUCE's closed. Prints what reached each handler.
[[noreturn]] void editorsWhile (Meanwhile meanwhile)
{
    auto* host = openHostConnection();
    setHandler (&hostsHandlerNoting);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        setupFails ("no display");
    const auto errorOfEach = [&] {
        requestAboutAWindowGone (display);
        requestAboutAWindowGone (host);
    };

    grovik::GrovikAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ErrorHandler saved = nullptr;
    if (meanwhile == Meanwhile::trapOpenWhileTheFirstEditorIsMade)
        saved = setHandler (&trapNoting);
    editor.reset (processor.createEditor());
    errorOfEach();
    if (meanwhile == Meanwhile::trapOpenWhileTheFirstEditorIsMade)
        setHandler (saved);
    if (meanwhile == Meanwhile::handlerSetLaterHandsOn)
        laterHandlersNext = setHandler (&laterHandlerHandingOn);
    if (meanwhile == Meanwhile::trapOpenedLater)
        saved = setHandler (&trapNoting);
    errorOfEach();
    if (meanwhile == Meanwhile::trapOpenedLater)
        setHandler (saved);

    editor.reset();
    editor.reset (processor.createEditor());
    errorOfEach();

    editor.reset();
    juce::XWindowSystem::deleteInstance();
    // JUCE's Xlib symbols went with its connection.
    if (! juce::X11Symbols::getInstance()->loadAllSymbols())
        setupFails ("no Xlib");
    requestAboutAWindowGone (host);

    std::fprintf (stderr,
                  "host's handler: %d of the host's errors, %d of the plug-in's; trap: %d of the host's, %d of the "
                  "plug-in's; handler set later: %d of the host's, %d of the plug-in's\n",
                  atHostsHandler.hosts.load(), atHostsHandler.plugins.load(), atTrap.hosts.load(),
                  atTrap.plugins.load(), atLaterHandler.hosts.load(), atLaterHandler.plugins.load());
    endChild (0);
}

TEST (WindowedOwnXErrorsDeathTest, NoHandlerEverSeesThePluginsErrorsWhateverTheHostSetsAroundTheEditor)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const struct
    {
        Meanwhile meanwhile;
        const char* name;
        const char* seen;
    } cases[] = {
        { Meanwhile::nothing, "nothing around the first editor",
          "host's handler: 4 of the host's errors, 0 of the plug-in's; trap: 0 of the host's, 0 of the plug-in's; "
          "handler set later: 0 of the host's, 0 of the plug-in's" },
        { Meanwhile::trapOpenWhileTheFirstEditorIsMade, "a trap open while the first editor is made",
          "host's handler: 3 of the host's errors, 0 of the plug-in's; trap: 1 of the host's, 0 of the plug-in's; "
          "handler set later: 0 of the host's, 0 of the plug-in's" },
        { Meanwhile::handlerSetLaterHandsOn, "a handler set after the first editor hands every error on",
          "host's handler: 4 of the host's errors, 0 of the plug-in's; trap: 0 of the host's, 0 of the plug-in's; "
          "handler set later: 3 of the host's, 0 of the plug-in's" },
        { Meanwhile::trapOpenedLater, "a trap opened later around a call of the host's",
          "host's handler: 3 of the host's errors, 0 of the plug-in's; trap: 1 of the host's, 0 of the plug-in's; "
          "handler set later: 0 of the host's, 0 of the plug-in's" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EXIT (editorsWhile (c.meanwhile), ::testing::ExitedWithCode (0), c.seen);
    }
}
} // namespace
