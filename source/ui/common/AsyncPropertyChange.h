#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
// A property change of a project tree on its way to a view's handler. On the message thread the
// handler runs at once; a change made on another thread (a host restoring its state there) is
// posted, and the posted call runs the same handler only if the view still exists.
// The view offers `_handlePropertyChange (const juce::Identifier& treeType, const juce::Identifier& property)`.
template <typename View>
struct AsyncPropertyChange
{
    juce::Component::SafePointer<View> view;
    juce::Identifier treeType;
    juce::Identifier property;

    void run() const
    {
        if (auto* v = view.getComponent())
            v->_handlePropertyChange (treeType, property);
    }

    static void dispatch (View& target, const juce::ValueTree& tree, const juce::Identifier& property)
    {
        const AsyncPropertyChange change { juce::Component::SafePointer<View> (&target), tree.getType(), property };
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            change.run();
        else
            juce::MessageManager::callAsync ([change] { change.run(); });
    }
};
} // namespace grovik
