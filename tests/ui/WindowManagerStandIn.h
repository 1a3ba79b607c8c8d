#pragma once

// What a window manager does to a window it minimises and restores (the test displays run none):
// it marks the window iconic in its WM_STATE property and unmaps it, and restores it by marking
// it normal and mapping it again. (JUCE reads that mark only where the property's name was known
// to the display when JUCE connected: where a window manager ran from the start.)

#include <juce_gui_basics/juce_gui_basics.h>

namespace brindlex::test
{
void minimiseAsAWindowManagerDoes (juce::ComponentPeer&);
void restoreAsAWindowManagerDoes (juce::ComponentPeer&);
} // namespace brindlex::test
