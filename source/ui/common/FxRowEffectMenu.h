#pragma once

#include "model/FxModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
class ProjectStateService;

// The effect menu of one FX row, shared by the beat editor's FX lane and the FX preset editor:
// the nine effects (ids 1..9 = type + 1); an effect another row carries is shown with that row
// and disabled, the row's own effect is ticked.
juce::PopupMenu buildFxRowEffectMenu (const FxRackState& rack, int row);
// What a chosen id does: a new effect for the row as one undo step; nothing for id 0 or less.
void applyFxRowEffectMenuResult (ProjectStateService& projectState, int row, int result);
// Shows the menu at an area of a component; the result is dropped once the component is gone.
void showFxRowEffectMenu (ProjectStateService& projectState, int row, juce::Component& target, juce::Rectangle<int> area);
} // namespace grovik
