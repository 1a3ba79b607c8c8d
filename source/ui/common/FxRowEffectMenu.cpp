#include "ui/common/FxRowEffectMenu.h"

#include "model/ProjectStateService.h"
#include "ui/theme/ControlLookAndFeels.h"

namespace grovik
{
juce::PopupMenu buildFxRowEffectMenu (const FxRackState& rack, int row)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Row " + juce::String (row + 1) + " effect");
    for (int type = 0; type < numFxTypes; ++type)
    {
        int user = -1;
        for (int r = 0; r < numFxRows && user < 0; ++r)
            if (rack.rowFx[(size_t) r] == type)
                user = r;
        auto text = fxTypeName (type);
        if (user >= 0 && user != row)
            text << "  (row " << (user + 1) << ")";
        menu.addItem (type + 1, text, user < 0 || user == row, user == row);
    }
    return menu;
}

void applyFxRowEffectMenuResult (ProjectStateService& projectState, int row, int result)
{
    if (result > 0)
        projectState.setFxRowEffect (row, result - 1);
}

void showFxRowEffectMenu (ProjectStateService& projectState, int row, juce::Component& target, juce::Rectangle<int> area)
{
    auto menu = buildFxRowEffectMenu (projectState.getFxRack(), row);
    const auto screenArea = target.localAreaToGlobal (area);
    theme::showMenuAsync (menu, juce::PopupMenu::Options().withTargetScreenArea (screenArea),
                          [&projectState, row, safe = juce::Component::SafePointer<juce::Component> (&target)] (int result) {
                              if (safe != nullptr)
                                  applyFxRowEffectMenuResult (projectState, row, result);
                          });
}
} // namespace grovik
