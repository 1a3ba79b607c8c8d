#pragma once

#include "MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brindlex::test
{
// A plug-in's windows live in a host that installs an X error handler; JUCE installs its own
// only in stand-alone apps. Without a window manager some window-manager atoms do not exist
// and Xlib's default handler would end the process over a harmless property request, so the
// test process plays host and logs instead. True once the handler is in place.
bool installHostXErrorHandler();

// The alert window in front (the top modal component), or null.
juce::AlertWindow* frontAlert();

// Clicks the alert's button with that text and lets the modal manager deliver the answer.
// False when the alert has no such button.
bool answerAlert (juce::AlertWindow& alert, const juce::String& buttonText);

// The texts of an alert's buttons, in order.
juce::StringArray alertButtonTexts (juce::AlertWindow& alert);
} // namespace brindlex::test
