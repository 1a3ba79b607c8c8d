#pragma once

#include "ui/common/PendingInputWake.h"
#include "ui/shell/RootViewV2.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/SharedTheme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace grovik
{
class GrovikAudioProcessor;
class ProjectStateService;
class UserSettingsStore;
} // namespace grovik

// The plug-in window: it keeps the design aspect ratio, scales the root view (always laid out at
// 1074 x 563), remembers its size in the user settings, owns the tooltip window and rebuilds the
// root view when the theme changes.
class GVMachineAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::ValueTree::Listener,
                                      public juce::ChangeListener
{
public:
    static constexpr float aspectRatio = 1.9076376f;
    static constexpr double constrainerAspectRatio = (double) aspectRatio;
    static constexpr float aspectTolerance = 0.01f;
    // How far a window may be from the size a smaller screen made it open at, on each side, and
    // still count as at that size when it closes. A host fits the editor to its own window by a
    // few pixels (3 of height in one), and a side it sets moves the other through the design
    // ratio by up to twice as much, rounded up; a resize the user makes goes further.
    static constexpr int fittedSizeSlack = 8;
    static constexpr int tooltipDelayOn = 700;
    static constexpr int tooltipDelayOff = 1000000;

    // What the layout step makes of a window size: the size to move to when the ratio is off,
    // otherwise the scale of the root view.
    struct Layout
    {
        bool resize = false;
        int width = 0, height = 0;
        float scale = 1.0f;
    };
    static Layout computeLayout (int width, int height);

    // The size the window opens at where `area` is what the screen leaves for the editor (the
    // display's free area less the window's own frame): the stored size when the window it opens
    // at fits there, else the largest size of the design ratio that fits (never below half the
    // design size). An empty area (no display known) keeps the stored size.
    static juce::Rectangle<int> fitStoredSize (juce::Rectangle<int> stored, juce::Rectangle<int> area);

    GVMachineAudioProcessorEditor (grovik::GrovikAudioProcessor&, grovik::ProjectStateService&, grovik::UserSettingsStore&);
    ~GVMachineAudioProcessorEditor() override;

    void resized() override;
    void parentHierarchyChanged() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Opens the window within `area` (see fitStoredSize). The editor does this itself at opening
    // for the display under the pointer; a window that knows its frame and display (the
    // Standalone's) asks again. A size fitted to a smaller screen is not stored when the window
    // closes at it, or within fittedSizeSlack of it after a host's rounding: the stored size stays
    // for a bigger screen.
    void fitWithin (juce::Rectangle<int> area);

    grovik::RootViewV2* getRootView() noexcept { return rootView.get(); }
    int getTooltipDelay() const noexcept { return tooltipDelay; }
    const juce::ComponentBoundsConstrainer& getConstrainer() const noexcept { return constrainer; }

private:
    void handleTreeChange (const juce::String& treeType, const juce::String& property);
    void applyTooltipSetting();

    std::shared_ptr<grovik::theme::AppLookAndFeel> lookAndFeel;
    std::shared_ptr<grovik::theme::ModeChanges> modeChanges;
    grovik::GrovikAudioProcessor& processor;
    grovik::UserSettingsStore& settings;
    std::unique_ptr<grovik::RootViewV2> rootView;
    grovik::theme::RoundedTooltipWindow tooltipWindow { this };
    grovik::ProjectStateService& projectService;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizeCorner { this, &constrainer };
    int tooltipDelay = tooltipDelayOn;
    // The size the user settings held at opening, and the smaller one a screen made it open at.
    juce::Rectangle<int> storedSize;
    std::optional<juce::Rectangle<int>> fittedSize;
    // The size the window was last shown at, the one stored when it closes, and whether the
    // layout is enlarging a collapsed window (see resized).
    juce::Rectangle<int> shownSize;
    bool enlargingCollapsed = false;
    // Clicks and keys that Xlib has read but JUCE has not seen are read at once.
    grovik::PendingInputWake pendingInputWake;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GVMachineAudioProcessorEditor)
};
