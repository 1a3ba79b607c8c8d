/*
 * Ties a menu's action to the life of its owner and passes menu and handler on for display.
 */
#include "ui/common/MenuModel.h"

#include "ui/theme/ControlLookAndFeels.h"

namespace grovik
{
MenuModel makeMenuModel (juce::PopupMenu menu, juce::Component& owner, std::function<void (int)> apply)
{
    MenuModel model;
    model.menu = std::move (menu);
    model.onResult = [safe = juce::Component::SafePointer<juce::Component> (&owner), apply = std::move (apply)] (int id) {
        // The choice arrives later, when the owner may be gone and the pointer null.
        if (safe != nullptr && id > 0)
            apply (id);
    };
    return model;
}

void showMenuModel (MenuModel model, const juce::PopupMenu::Options& options)
{
    theme::showMenuAsync (model.menu, options, std::move (model.onResult));
}
} // namespace grovik
