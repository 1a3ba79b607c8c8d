#pragma once

// A drag held on a control, driven as a pointer drives it: pressed, moved up and right in small
// steps with the button down, moved on, released.

#include "ui/beats/PointerGestures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace brindlex::test
{
// Where a drag takes hold: the control and the point pressed, in its own coordinates.
struct HeldGrip
{
    juce::Component* control = nullptr;
    juce::Point<float> at;
};

inline HeldGrip knobGrip (juce::Slider& slider)
{
    return { &slider, slider.getLocalBounds().getCentre().toFloat() };
}

// Moves the held pointer through points up and right of the press, at these distances.
inline void moveHeld (const HeldGrip& grip, std::initializer_list<float> distances)
{
    for (float d : distances)
        grip.control->mouseDrag (pointerEvent (*grip.control, grip.at + juce::Point<float> (d, -d), grip.at));
}

// Presses and moves up and right in small steps, holding the button.
inline void pressAndMoveHeld (const HeldGrip& grip)
{
    grip.control->mouseDown (pointerEvent (*grip.control, grip.at, grip.at));
    moveHeld (grip, { 4.0f, 12.0f, 24.0f });
}

// The pointer moved on after the first steps, as a hand goes on moving.
inline void moveHeldFurther (const HeldGrip& grip)
{
    moveHeld (grip, { 30.0f, 40.0f, 52.0f });
}

inline void releaseHeld (const HeldGrip& grip)
{
    grip.control->mouseUp (pointerEvent (*grip.control, grip.at + juce::Point<float> (24.0f, -24.0f), grip.at, {}));
}
} // namespace brindlex::test
