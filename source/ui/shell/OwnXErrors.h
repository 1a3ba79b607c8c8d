#pragma once

namespace grovik
{
// In a plug-in, Xlib's error handler is the host's: one for the whole process, which a host built
// on GDK's older toolkit ends the process with on any error it did not expect. JUCE talks to the
// display server over a connection of its own and, in a plug-in, sets no handler, so an error its
// own request causes (a query about a window the host or the window manager has just destroyed,
// as JUCE makes when the host's window loses the focus while it closes) would end the host.
//
// This has Xlib drop every error of JUCE's connection before any handler is called (JUCE checks
// what a failed request returns, and its own handler in a stand-alone app drops them too). The
// process's handler stays as the host sets it: whichever is in force (the host's, a trap the host
// opens around a call of its own, or around the editor's making, or one set later) gets every
// error of the host's own connections and none of JUCE's. The drop belongs to the connection and
// goes with it, so nothing of the plug-in's code is left for Xlib to call once it is unloaded.
//
// Call on the message thread once the editor exists, again for each editor (a library that hooks
// an error code of JUCE's connection meanwhile loses it again). Does nothing in the Standalone
// app, where JUCE's own handler is in force, nor where there is no connection (no display).
void keepOwnXErrorsFromHost();
} // namespace grovik
