#pragma once

#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace grovik
{
class ProjectStateService;

// Chooses the tracks the global swing applies to: one toggle per track, "All", "None", and the
// swing amount in the header. The toggles only mirror the project; a click edits it.
class SwingTracksPanel : public juce::Component
{
public:
    explicit SwingTracksPanel (ProjectStateService& projectService);
    ~SwingTracksPanel() override;

    void refresh();
    // The header's amount: an amount of 0 shows 50%.
    static juce::String amountText (double amount);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    std::function<void()> onDone;
    ProjectStateService& projectService;
    theme::FlatButtonLookAndFeel buttonLook;
    std::array<KnobStyleButton, 12> trackButtons;
    juce::TextButton allButton { "All" }, noneButton { "None" }, doneButton { "Done" };
};
} // namespace grovik
