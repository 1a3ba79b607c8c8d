#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
// Whether a person can see the component now: it and its parents are visible, its window is on
// the desktop and not minimised, and the window system shows that window. A window embedded in a
// host's (a plug-in's editor) is not shown while the host hides its own window, though nothing
// in the component or in JUCE's window changes then.
bool isShownOnScreen (const juce::Component&);
} // namespace grovik
