#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// Every menu of the editor, built afresh at each opening: its items and what choosing one does.
// Tests read the items and call the handler; the view shows it with showMenuModel, which hands
// the chosen id (0 when the menu is dismissed) to the same handler.
struct MenuModel
{
    juce::PopupMenu menu;
    std::function<void (int result)> onResult;
};

// The menu with a handler that passes every chosen id above 0 on to apply, as long as owner
// exists (apply holds what the menu captured when it was built).
MenuModel makeMenuModel (juce::PopupMenu menu, juce::Component& owner, std::function<void (int)> apply);

// Shows the menu with the shared look, asynchronously.
void showMenuModel (MenuModel model, const juce::PopupMenu::Options& options);
} // namespace grovik
