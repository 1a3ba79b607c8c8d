#pragma once

namespace grovik
{
// In a plug-in, Xlib's error handler is the host's: one for the whole process, which a host built
// on GDK's older toolkit ends the process with on any error it did not expect. JUCE talks to the
// display server over a connection of its own and, in a plug-in, sets no handler, so an error its
// own request causes (a query about a window the host or the window manager has just destroyed,
// as JUCE makes when the host's window loses the focus while it closes) would end the host.
//
// This puts a handler in front of the host's that takes the errors of JUCE's connection (and
// drops them, as JUCE's own handler does in a stand-alone app) and hands every other error to the
// handler it replaced, unchanged. It stays while JUCE's connection is open: an error of a request
// made just before the editor closed still arrives after it. When JUCE closes the connection the
// handler goes out again, before the plug-in's code can be unloaded, if it is still the one
// in force; under a handler that came after it (which may hand errors on to it) it stays, and
// the plug-in's code stays loaded for it, handing every error on.
//
// The host may take the handler out again: a trap of GDK's older toolkit open while the editor is
// made saves the handler in force, sets its own and, as it ends, puts back the one it saved; a host
// may set a handler of its own. So each editor asks Xlib which handler is in force and, unless it is
// this one, puts this one in front of it, handing every other error to it from then on. A handler
// set in between that kept this one to hand errors on to gets them back from it only once: this
// one hands such an error to the handler it stood in front of before.
//
// Neither closes every gap: a trap opened later sets its handler in front of this one, and a trap
// open while the editor is made puts back, as it ends, the handler it saved, taking this one out
// until the next editor. So each editor also has Xlib drop every error of JUCE's connection
// before any handler is called, whichever is in force.
//
// Call on the message thread once the editor exists, again for each editor. Does nothing in the
// Standalone app, where JUCE's own handler is in force, nor where there is no connection (no
// display).
void keepOwnXErrorsFromHost();
} // namespace grovik
