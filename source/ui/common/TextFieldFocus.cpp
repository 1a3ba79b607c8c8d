#include "ui/common/TextFieldFocus.h"

namespace grovik::textfield
{
namespace
{
// The field last opened for typing, while it exists (message thread only).
juce::Component::SafePointer<juce::TextEditor>& openTextField()
{
    static juce::Component::SafePointer<juce::TextEditor> field;
    return field;
}
} // namespace

void focus (juce::TextEditor& field)
{
    openTextField() = &field;
    field.grabKeyboardFocus();
}

bool takeKeyForOpenField (const juce::KeyPress& key)
{
    auto& open = openTextField();
    auto* field = open.getComponent();
    if (field == nullptr || ! field->isShowing() || field->isReadOnly() || ! field->isEnabled())
    {
        open = nullptr;
        return false;
    }
    if (field->hasKeyboardFocus (false))
        return false;
    // A key reached the shortcuts, so the window has the keyboard: the field can take it.
    field->grabKeyboardFocus();
    if (! field->hasKeyboardFocus (false))
        return false;
    field->keyPressed (key);
    return true;
}

bool isTypingElsewhere (const juce::Component& shortcutOwner)
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return true;
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal != &shortcutOwner && ! modal->isParentOf (&shortcutOwner);
}

juce::TextEditor* findTextField (juce::Component& root)
{
    if (auto* field = dynamic_cast<juce::TextEditor*> (&root); field != nullptr && ! field->isReadOnly())
        return field;
    for (auto* child : root.getChildren())
        if (auto* field = findTextField (*child))
            return field;
    return nullptr;
}
} // namespace grovik::textfield
