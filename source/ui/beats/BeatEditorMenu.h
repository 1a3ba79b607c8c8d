#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// A menu as it will be shown, and what its result does: tests read the items and call the
// handler; the view shows the menu and hands the chosen id to the same handler.
struct BeatEditorMenu
{
    juce::PopupMenu menu;
    std::function<void (int result)> onResult;
};
} // namespace grovik
