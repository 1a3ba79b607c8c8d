#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
// The step editor's place for the PARAM tab: velocity, timing and ratchet lanes of the edited track. It shows nothing yet and takes no clicks.
class StepParamsView : public juce::Component
{
public:
    StepParamsView() { setInterceptsMouseClicks (false, false); }
};
} // namespace grovik
