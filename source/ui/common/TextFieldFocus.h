#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik::textfield
{
// A text field that opens for typing takes the keyboard, and what the user types goes into it,
// never into the editor's shortcuts (a "g" that runs Generate, a space that starts playback).
//
// Gives the field the keyboard focus and keeps it as the field open for typing while it shows.
// A window that gets the keyboard back from a popup menu just closed hands the focus to what had
// it before the menu, without telling the field, which goes on showing its caret; the first key
// that then reaches the shortcuts is the field's (see takeKeyForOpenField). Message thread.
void focus (juce::TextEditor& field);

// For the owner of keyboard shortcuts, with a key that reached it: when the field open for typing
// shows but has lost the focus that way, it takes the focus and the key, and the result is true
// (the key is used). Message thread.
bool takeKeyForOpenField (const juce::KeyPress& key);

// True while typing has the keyboard elsewhere: a text field has the focus, or a menu or a dialog
// (a modal component other than the shortcuts' owner or one holding it) is open. No shortcut of
// `shortcutOwner` fires then. Message thread.
bool isTypingElsewhere (const juce::Component& shortcutOwner);

// The first editable text field inside `root` (depth first), or null: a dialog's name field.
juce::TextEditor* findTextField (juce::Component& root);
} // namespace grovik::textfield
