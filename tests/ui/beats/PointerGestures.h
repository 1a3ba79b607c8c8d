#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace brindlex::test
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys ctrlLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

// A mouse event on a component, in its own coordinates, of a gesture that was pressed at downAt.
inline juce::MouseEvent pointerEvent (juce::Component& target, juce::Point<float> at, juce::Point<float> downAt,
                                      juce::ModifierKeys mods = leftButton, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downAt, now, clicks,
                             at != downAt);
}

// Press at the first point, drag through the others, release at the last (a release carries
// the buttons that were down, as JUCE reports it): the calls the
// component gets from a real pointer.
inline void pointerGesture (juce::Component& target, std::initializer_list<juce::Point<float>> path,
                            juce::ModifierKeys mods = leftButton)
{
    const auto down = *path.begin();
    juce::Point<float> at = down;
    target.mouseDown (pointerEvent (target, down, down, mods));
    for (auto it = path.begin() + 1; it != path.end(); ++it)
    {
        at = *it;
        target.mouseDrag (pointerEvent (target, at, down, mods));
    }
    target.mouseUp (pointerEvent (target, at, down, mods));
}

// Two clicks in a row as a pointer delivers them: the second press counts two clicks and the
// double-click follows its release.
inline void doubleClick (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = leftButton)
{
    target.mouseDown (pointerEvent (target, at, at, mods, 1));
    target.mouseUp (pointerEvent (target, at, at, mods, 1));
    target.mouseDown (pointerEvent (target, at, at, mods, 2));
    target.mouseUp (pointerEvent (target, at, at, mods, 2));
    target.mouseDoubleClick (pointerEvent (target, at, at, mods, 2));
}
} // namespace brindlex::test
