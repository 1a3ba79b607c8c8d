#pragma once

#include "model/ProjectStateService.h"
#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace grovik
{
// The FX tab: the pad's four FX rows over the shown bar. Each row has a header (on/off dot,
// effect name, hold tack, effect arrow) and 16 cells holding 0 (nothing) or 1..4 (preset A..D of
// the row's effect). A click paints the row's preset or clears a filled cell; a drag paints
// forward and clears backward; the drag becomes one undo step at the release. While a paint drag
// runs, reloads wait for its release, so a bar change, a project change or a visibility change
// never drops the strokes already painted. In region mode headers and a step range are selected
// for the FX-rows menu.
class FXSequencerView : public juce::Component,
                        public juce::SettableTooltipClient,
                        public ProjectStateService::Listener
{
public:
    explicit FXSequencerView (ProjectStateService&);
    ~FXSequencerView() override;

    void reload();
    std::vector<int> getSelectedRows() const;
    // Region mode as the step editor sets it: a change ends a paint drag and a marquee.
    void setRegionMode (bool on);
    bool isReloadPending() const noexcept { return reloadPending; }

    // Geometry, in the view's own pixels.
    float rowHeight() const noexcept { return ((float) getHeight() - 32.0f) / 4.0f; }
    float rowTop (int row) const noexcept { return 4.0f + (float) row * (rowHeight() + 8.0f); }
    int rowAt (float y) const noexcept;
    juce::Rectangle<float> cellBounds (int row, int column) const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    void onDidRestoreProjectState() override;
    void onDidChangeHeldLanes() override;
    void onDidChangeFx (int slot) override;

    // A row header was pressed or a step painted: the FX preset editor follows (row, preset).
    std::function<void (int row, int preset)> onDidFocusRowPreset;
    std::function<void()> onDidSelectRows;
    std::function<void()> onDidClearRowSelection;
    std::function<void (int fromColumn, int toColumn)> onDidDragStepRange;
    // The right-click hook of the FX-rows menu: the selected rows and the step range are set.
    std::function<void()> onDidRequestRowsMenu;
    std::function<std::pair<int, int>()> getStepRange;

    theme::SvgIcon holdIcon;
    std::array<bool, 4> held {};
    int hoverHoldRow = -1;
    FxLanes lanes;
    FxLanes dragSnapshot;
    bool everyBar = false;
    FxRackState rack = makeDefaultFxRack();
    std::array<int, 4> rowPreset {};
    int shownSlot = -1, shownBar = 0;
    int focusRow = 0;
    int playingColumn = -1;
    bool renderedPad = false;
    bool dragging = false;
    int dragRow = 0;
    bool dragErase = false;
    int lastStep = 0;
    bool regionMode = false;
    std::array<bool, 4> rowSelected {};
    int marqueeRow = -1, marqueeColumn = -1;
    int selectionAnchor = -1;

private:
    void _paintRow (juce::Graphics&, int row);
    void _paintSelection (juce::Graphics&);
    void _updateMarquee (int row, int column);
    void _setRowPreset (int row, int preset);
    void _setSteps (int row, int step, int value, bool& changed);
    int _columnAt (float x) const noexcept;
    void _showEffectMenu (int row);

    ProjectStateService& projectState;
    bool reloadPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXSequencerView)
};

} // namespace grovik
