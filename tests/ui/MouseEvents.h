#pragma once

#include "MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brindlex::test
{
// A mouse event on a component in its own coordinates, with the buttons and keys held, where
// the press began and whether the mouse has moved since (for drags).
inline juce::MouseEvent mouseEventWith (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                        juce::Point<float> downPosition, bool dragged = false, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now, clicks, dragged);
}

// Clicks a button the way a user's click ends: triggerClick posts the click, so the messages
// posted so far run before this returns.
inline void click (juce::Button& button)
{
    button.triggerClick();
    drainMessages ("the button's click");
}
} // namespace brindlex::test
