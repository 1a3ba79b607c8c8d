#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
// The step editor's place for the FX tab: the pad's four FX rows. It shows nothing yet and takes no clicks.
class FXSequencerView : public juce::Component
{
public:
    FXSequencerView() { setInterceptsMouseClicks (false, false); }
};
} // namespace grovik
