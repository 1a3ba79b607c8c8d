#pragma once

#include "ui/beats/LoopRangeStrip.h"
#include "ui/beats/SingleBeatThumbnailView.h"
#include "ui/common/GrovikComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

namespace grovik
{
// Told when the user picks a bar in the overview.
class BottomPanelDelegate
{
public:
    virtual ~BottomPanelDelegate() = default;
    virtual void onDidSelectBar (int bar) = 0;
};

// The bar overview along the bottom of the step editor: the selected pad's eight bars as
// thumbnails. A click picks the bar the editor shows; a drag across the thumbnails or the strip's
// handles sets the pad's loop range; a double-click (own transport only) makes the playing loop
// jump to a bar; a playhead runs under the playing bar. In the editor's region mode the pointer
// selects a range of steps in quarter bars, which the editor's menus act on.
class BottomPanelView : public GrovikComponent, public juce::Component, private juce::ValueTree::Listener
{
public:
    // The playhead under the playing bar; the owner's timer only moves it.
    class PlayheadComponent : public juce::Component
    {
    public:
        PlayheadComponent() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
    };

    // How far (px) the pointer must move before a press becomes a drag.
    static constexpr int dragThreshold = 16;

    BottomPanelView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&, BottomPanelDelegate*);
    ~BottomPanelView() override;

    // Reloads the thumbnails and the loop range from the selected pad; a step range of another
    // pad is dropped.
    void refresh();
    // bar: the absolute bar (0..7) holding the playing step, -1 while the transport stands;
    // loopPosition: the play position as a fraction 0..1 of the loop range.
    void updatePlayhead (int bar, float loopPosition);
    void updateSelectedBar();

    // The selected step range: absolute steps of the selected pad, end exclusive; {0, 128}
    // while none is selected.
    void setSelectedStepRange (int startStep, int endStep);
    void clearSelectedStepRange();
    std::pair<int, int> getSelectedStepRange() const;
    bool hasSelectedStepRange() const noexcept { return rangeStart >= 0; }

    // Written by the step editor: 1 turns the pointer gestures into step-range selection.
    int regionMode = 0;
    const float cornerRadius = 6.0f;

    std::function<void()> onDidChangeStepRange;
    std::function<void()> onDidRequestStepRangeMenu;

    SingleBeatThumbnailView& getThumbnail (int bar) { return *thumbnails[(size_t) juce::jlimit (0, 7, bar)]; }
    LoopRangeStrip& getLoopStrip() noexcept { return loopStrip; }
    PlayheadComponent& getPlayhead() noexcept { return playhead; }
    // The loop range being dragged across the thumbnails and not yet written; {-1, -1} when none.
    std::pair<int, int> getPendingRange() const noexcept { return { pendingStartBar, pendingEndBar }; }
    int getJumpMarkerBar() const noexcept { return jumpMarkerBar; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    template <typename>
    friend struct AsyncPropertyChange;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void _handlePropertyChange (const juce::Identifier& treeType, const juce::Identifier& property);

    // Writes a loop range to the selected pad, only the ends that differ and never with the
    // start after the end in between; each write is its own undo step.
    void _commitLoopRange (int startBar, int endBar);
    void _selectBarAt (juce::Point<int> point);
    float _stepToX (int step) const;
    int _cellAt (float x) const;
    int _barAt (float x) const;
    // The bar whose thumbnail contains the point, -1 when none.
    int _thumbnailAt (juce::Point<int> point) const;
    std::pair<int, int> _shownLoopRange() const;

    std::array<std::unique_ptr<SingleBeatThumbnailView>, 8> thumbnails;
    LoopRangeStrip loopStrip;
    BottomPanelDelegate* delegate;
    juce::Rectangle<int> thumbnailArea;

    int rangeStart = -1;
    int rangeEnd = -1;
    int rangeSlot = -1;
    int anchorCell = -1;
    bool rangeDragActive = false;
    bool rangeDragMoved = false;
    bool pressedInArea = false;
    int pressBar = 0;
    int pendingStartBar = -1;
    int pendingEndBar = -1;
    int jumpMarkerBar = -1;
    PlayheadComponent playhead;

    JUCE_DECLARE_NON_COPYABLE (BottomPanelView)
};
} // namespace grovik
