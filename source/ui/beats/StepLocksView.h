#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
// The step editor's place for the LOCK tab: four lock lanes of the edited track. It shows nothing yet and takes no clicks.
class StepLocksView : public juce::Component
{
public:
    StepLocksView() { setInterceptsMouseClicks (false, false); }
};
} // namespace grovik
