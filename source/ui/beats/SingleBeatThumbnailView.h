#pragma once

#include "model/ProjectStateService.h"
#include "ui/common/GrovikComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
// One bar of the selected pad in the bar overview: a small grid of the bar's notes, steps left
// to right and tracks from CABASA at the top to KICK at the bottom. It takes no clicks (the
// overview handles every gesture over it) and is buffered to an image, so it repaints only when
// its bar's notes change.
class SingleBeatThumbnailView : public GrovikComponent, public juce::Component, public juce::SettableTooltipClient
{
public:
    using Occupancy = ProjectStateService::BarOccupancy;

    static constexpr int columns = 16; // steps
    static constexpr int rows = 12;    // tracks
    static constexpr float cornerRadius = 6.0f;
    static constexpr float cellScale = 0.95f;

    SingleBeatThumbnailView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&, int bar,
                             const Occupancy& occupancy);

    int getBar() const noexcept { return bar; }
    const Occupancy& getOccupancy() const noexcept { return occupancy; }
    // Takes the bar's notes; repaints and returns true only when a bit differs.
    bool setOccupancy (const Occupancy& newOccupancy);

    bool isSelected() const noexcept { return selected; }
    // Returns true when the flag changed (the caller repaints).
    bool setSelected (bool shouldBeSelected) noexcept;

    // The colour of a cell in which `fraction` (0..1) of its steps and tracks hold notes.
    static juce::Colour cellColour (juce::Colour noteColour, float fraction);

    void paint (juce::Graphics&) override;

private:
    const int bar;
    Occupancy occupancy;
    bool selected = false;
};
} // namespace grovik
