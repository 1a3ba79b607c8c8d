/*
 * Builds the effect choice for one FX row from the rack as it stands at opening, and writes the
 * choice back through the project service.
 */
#include "ui/common/FxRowEffectMenu.h"

#include "model/ProjectStateService.h"

namespace grovik
{
MenuModel buildFxRowEffectMenu (ProjectStateService& projectState, int row, juce::Component& owner)
{
    const auto& rack = projectState.getFxRack();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Row " + juce::String (row + 1) + " effect");
    for (int type = 0; type < numFxTypes; ++type)
    {
        // First row carrying this effect, or -1 when it is free.
        int user = -1;
        for (int r = 0; r < numFxRows && user < 0; ++r)
            if (rack.rowFx[(size_t) r] == type)
                user = r;
        auto text = fxTypeName (type);
        if (user >= 0 && user != row)
            text << "  (row " << (user + 1) << ")";
        // Ids start at 1 because 0 means dismissed; the handler subtracts the 1 again, so id 3
        // sets type 2.
        menu.addItem (type + 1, text, user < 0 || user == row, user == row);
    }
    return makeMenuModel (std::move (menu), owner, [&projectState, row] (int result) { projectState.setFxRowEffect (row, result - 1); });
}

void showFxRowEffectMenu (ProjectStateService& projectState, int row, juce::Component& target, juce::Rectangle<int> area)
{
    showMenuModel (buildFxRowEffectMenu (projectState, row, target),
                   juce::PopupMenu::Options().withTargetScreenArea (target.localAreaToGlobal (area)));
}
} // namespace grovik
