#pragma once

#include "model/FxModel.h"
#include "ui/common/MenuModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
class ProjectStateService;

// The effect menu of one FX row, shared by the beat editor's FX lane and the FX preset editor:
// the nine effects (ids 1..9 = type + 1); an effect another row carries is shown with that row
// and disabled, the row's own effect is ticked. A chosen effect becomes the row's as one undo
// step, while owner exists.
MenuModel buildFxRowEffectMenu (ProjectStateService& projectState, int row, juce::Component& owner);
// Shows the menu at an area of a component, which is the menu's owner.
void showFxRowEffectMenu (ProjectStateService& projectState, int row, juce::Component& target, juce::Rectangle<int> area);
} // namespace grovik
