#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
class GrovikAudioProcessor;

// The send effects page of the instrument screen. Until the send-effect controls are built it is
// an empty, transparent component: it shows nothing and changes nothing.
class GlobalFXPanelView : public juce::Component
{
public:
    explicit GlobalFXPanelView (GrovikAudioProcessor&) {}
};
} // namespace grovik
