#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
class GrovikAudioProcessor;

// The LFO page of the instrument screen. Until the LFO controls are built it is an empty,
// transparent component: it shows nothing, changes nothing and never asks for an assignment.
class LfoPanelView : public juce::Component
{
public:
    explicit LfoPanelView (GrovikAudioProcessor&) {}

    // Set by the instrument screen: the user asked to assign LFO slot `lfo` (0..7) to a knob.
    std::function<void (int lfo)> onDidRequestAssign;
};
} // namespace grovik
