#pragma once

#include "model/ProjectStateService.h"
#include "ui/beats/LaneColumns.h"
#include "ui/beats/StepStripDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace grovik
{
class GrovikAudioProcessor;

// The PARAM tab: the edited track's notes of the shown bar over three lanes, Velocity, Timing
// (the nudge, 0..20 of 24ths of a step) and Ratchet (1 = none, 2..4 hits). Dragging on a note's
// cell draws its value (the top is the largest); the right button or Alt resets it. Each press
// and its drag is one undo step, stored at the release: while it runs the lanes show the drawn
// values and keep them over any reload, which they take up at the release. In region mode the
// lane names and a step range are selected for the parameter menu.
class StepParamsView : public juce::Component,
                       public juce::SettableTooltipClient,
                       public ProjectStateService::Listener
{
public:
    enum Lane
    {
        velocityLane = 0,
        timingLane = 1,
        ratchetLane = 2,
        numLanes = 3
    };

    StepParamsView (GrovikAudioProcessor&, ProjectStateService&);
    ~StepParamsView() override;

    // Shows the selected pad's bar of the edited track; during a drag it waits for the release.
    void reload();
    bool isReloadPending() const noexcept { return reloadPending; }
    std::vector<int> getSelectedRows() const;
    // Region mode as the step editor sets it: a change ends a running drag or marquee.
    void setRegionMode (bool on);

    // Geometry, in the view's own pixels.
    float laneY (int lane) const noexcept { return 32.0f + (float) lane * (laneHeight() + 8.0f); }
    float laneHeight() const noexcept { return ((float) getHeight() - 52.0f) / 3.0f; }
    int laneAt (float y) const noexcept;
    juce::Rectangle<float> cellBounds (int lane, int column) const noexcept;

    // The new value a press at y on a lane writes (reset: the lane's neutral value).
    static int valueForPosition (int lane, float fraction, bool reset) noexcept;
    juce::String _valueText (int lane, int column) const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    void onDidRestoreProjectState() override;
    void onDidChangeBeat (int slot) override;
    void onDidChangeTrackEvents (int slot, int track) override;

    std::function<void()> onDidSelectRows;
    std::function<void()> onDidClearRowSelection;
    std::function<void (int fromColumn, int toColumn)> onDidDragStepRange;
    // The right-click hook of the parameter menu: the selected lanes and the step range are set.
    std::function<void()> onDidRequestRowsMenu;
    std::function<std::pair<int, int>()> getStepRange;

    BarNotes barNotes {};
    int shownSlot = -1, shownBar = 0, track = 0;
    int playingColumn = -1;
    int hoverLane = -1, hoverColumn = -1;
    bool renderedPad = false;
    bool dragging = false;
    bool everyBar = false, resetMode = false;
    int dragLane = 0;
    bool regionMode = false;
    std::array<bool, numLanes> laneSelected {};
    int selectionAnchor = -1;
    int marqueeLane = 0, marqueeColumn = -1;

private:
    void _applyAt (juce::Point<float> position);
    void _commitStroke();
    void _showStripDrag();
    void _endStripDrag();
    void _clickLaneName (int lane, const juce::ModifierKeys& mods);
    void _selectOnlyLane (int lane);
    int _columnAt (float x) const noexcept { return lanecolumns::columnAt (x, getWidth()); }

    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    StepStripDrag stripDrag;
    // The running value drag: the value drawn on each absolute step, over the notes shown at its
    // press, for the pad and track it began on.
    std::map<int, int> strokeValues;
    BarNotes strokeBase {};
    int strokeSlot = 0, strokeTrack = 0;
    bool reloadPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepParamsView)
};
} // namespace grovik
