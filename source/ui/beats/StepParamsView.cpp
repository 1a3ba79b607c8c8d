/*
 * Turns mouse input over three lanes of sixteen columns into note edits or a selection of lanes
 * and steps, and paints both. reload copies one bar of one track from the project into barNotes,
 * and painting and hit handling work on that copy. Outside region mode a press starts a strip drag
 * or a value stroke: _applyAt gathers the drawn values by absolute step, and _commitStroke hands
 * them to the project in one operation. In region mode a press on a cell starts a marquee instead,
 * reported through the callbacks. Listener calls end in reload, which only marks itself pending
 * while a drag runs, so a drag's state must be cleared before reload is called.
 */
#include "ui/beats/StepParamsView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "ui/beats/ClickSelection.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <algorithm>

namespace grovik
{
namespace
{
struct LaneText
{
    const char* title;
    const char* undoWord;
    const char* tooltipKey;
};
// Indexed by the Lane enum, so the rows must stay in the order velocity, timing, ratchet. undoWord
// completes the undo name, as in "Draw velocity" or "Reset timing".
constexpr LaneText laneTexts[StepParamsView::numLanes] { { "Velocity", "velocity", "param.velocity" },
                                                         { "Timing", "timing", "param.timing" },
                                                         { "Ratchet", "ratchets", "param.ratchet" } };

// Uses the same scale as valueForPosition, so the two can be compared directly: a note without a
// ratchet counts as 1, not as its stored ratchetCount.
int currentValue (const BeatEventV3& note, int lane)
{
    switch (lane)
    {
        case StepParamsView::velocityLane: return note.velocity;
        case StepParamsView::timingLane: return note.nudge;
        default: return note.hasRatchet ? juce::jlimit (2, 4, note.ratchetCount) : 1;
    }
}

// A lane's value written into a note: a ratchet clears the nudge, and a ratcheted note keeps its
// timing.
void writeParamLaneValue (BeatEventV3& note, int lane, int value)
{
    // The floor is 1 because velocity 0 marks an empty column here; a value drawn at the very
    // bottom must not make the note vanish.
    if (lane == StepParamsView::velocityLane)
        note.velocity = juce::jlimit (1, 127, value);
    else if (lane == StepParamsView::timingLane)
    {
        if (! note.hasRatchet)
            note.nudge = juce::jlimit (0, 20, value);
    }
    else if (value > 1)
    {
        note.hasRatchet = true;
        note.ratchetCount = juce::jlimit (2, 4, value);
        note.nudge = 0;
    }
    else
    {
        // Removing a ratchet does not bring back the nudge that setting it cleared. _applyAt
        // therefore replays a stroke from the notes at its press instead of editing step by step.
        note.hasRatchet = false;
        note.ratchetCount = 2;
    }
}
} // namespace

StepParamsView::StepParamsView (GrovikAudioProcessor& p, ProjectStateService& s)
    : processor (p), projectService (s), stripDrag (s)
{
    // Every column starts with velocity 0, which paint and the edit code take as no note, so the
    // view can be painted before the first reload.
    for (auto& n : barNotes)
        n = BeatEventV3 { 0, 0, 0, false, 2 };
    projectService.addListener (this);
}

StepParamsView::~StepParamsView() { projectService.removeListener (this); }

void StepParamsView::reload()
{
    // Reading the project now would overwrite the drawn values and could move shownBar under the
    // pointer. The release calls reload again in either case, which also clears the pending mark.
    if (dragging || stripDrag.isActive())
    {
        reloadPending = true;
        return;
    }
    reloadPending = false;
    shownSlot = projectService.getSelectedBeatSlot();
    shownBar = projectService.getSelectedBar();
    track = processor.getSelectedInstrumentTrack();
    renderedPad = projectService.hasRenderedBeatFile (shownSlot);
    barNotes = readBarNotes (projectService.getBeatSlot (shownSlot), track, shownBar);
    repaint();
}

std::vector<int> StepParamsView::getSelectedRows() const
{
    std::vector<int> rows;
    for (int k = 0; k < numLanes; ++k)
        if (laneSelected[(size_t) k])
            rows.push_back (k);
    return rows;
}

void StepParamsView::setRegionMode (bool on)
{
    if (regionMode != on)
    {
        // Region mode drops a running drag: the lanes go back to the project's values.
        const bool stroke = dragging || stripDrag.isActive();
        // The drag flags and the strip drag are ended before reload below, which would otherwise
        // only mark itself pending and leave the dropped values on screen. Nothing is committed on
        // this path.
        dragging = false;
        strokeValues.clear();
        stripDrag.cancel();
        marqueeColumn = -1;
        if (stroke || reloadPending)
            reload();
    }
    regionMode = on;
    repaint();
}

int StepParamsView::laneAt (float y) const noexcept
{
    // Lanes lie 8 pixels apart and each one reaches 4 pixels beyond its edges, so a pointer
    // crossing from one lane to the next never falls between them.
    for (int k = 0; k < numLanes; ++k)
        if (y >= laneY (k) - 4.0f && y < laneY (k) + laneHeight() + 4.0f)
            return k;
    return -1;
}

juce::Rectangle<float> StepParamsView::cellBounds (int lane, int column) const noexcept
{
    return { lanecolumns::cellX (column, getWidth()), laneY (lane), lanecolumns::cellWidth (getWidth()), laneHeight() };
}

// fraction runs from 0 at the lane's top to 1 at its bottom and is clamped, so a drag beyond the
// lane holds the limit. At 0.25, v is 0.75: velocity gives 95 (from 95.25), timing 15, and ratchet
// 3 (2.25 rounds to 2, plus 1).
int StepParamsView::valueForPosition (int lane, float fraction, bool reset) noexcept
{
    if (reset)
        return lane == velocityLane ? 100 : lane == timingLane ? 0 : 1;
    const float v = 1.0f - juce::jlimit (0.0f, 1.0f, fraction);
    if (lane == velocityLane)
        return juce::jlimit (1, 127, juce::roundToInt (127.0f * v));
    if (lane == timingLane)
        return juce::roundToInt (20.0f * v);
    return juce::roundToInt (3.0f * v) + 1;
}

juce::String StepParamsView::_valueText (int lane, int column) const
{
    if (column < 0 || column > 15)
        return {};
    const auto& note = barNotes[(size_t) column];
    if (lane == velocityLane)
        return juce::String (note.velocity);
    if (lane == ratchetLane)
        return note.hasRatchet ? "x" + juce::String (juce::jlimit (2, 4, note.ratchetCount)) : juce::String ("none");
    return {};
}

//==============================================================================
void StepParamsView::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    paintNoteStrip (g, barNotes, getWidth());

    const float lh = laneHeight();
    const float cw = lanecolumns::cellWidth (getWidth());
    // A rendered pad is shown pale because mouseDown refuses strip drags and value strokes on it;
    // its lanes can still be selected.
    const float a = renderedPad ? 0.4f : 1.0f;
    const auto alpha = lanecolumns::alphaByte (a);
    for (int k = 0; k < numLanes; ++k)
    {
        const float y = laneY (k);
        const float yc = y + lh / 2.0f;
        // laneSelected may keep its flags after region mode ends, so it counts only together with
        // regionMode.
        const bool selected = regionMode && laneSelected[(size_t) k];
        g.setColour (selected ? colours::accent : colours::controlText);
        g.setFont (selected ? makeSemiBoldFont (13.0f) : makeRegularFont (13.0f));
        g.drawText (laneTexts[k].title, juce::Rectangle<float> (24.0f, yc - 9.0f, 99.0f, 18.0f), juce::Justification::centredLeft, true);
        if (hoverLane == k && hoverColumn >= 0 && barNotes[(size_t) hoverColumn].velocity > 0)
        {
            g.setColour (colours::secondaryText);
            g.setFont (makeRegularFont (11.0f));
            g.drawText (_valueText (k, hoverColumn), juce::Rectangle<float> (24.0f, yc + 9.0f, 103.0f, 12.0f),
                        juce::Justification::centredLeft, true);
        }

        for (int c = 0; c < 16; ++c)
        {
            const auto cell = cellBounds (k, c);
            const auto& note = barNotes[(size_t) c];
            const bool hasNote = note.velocity > 0;
            g.setColour (hasNote ? colours::hoverFill : colours::widgetBackground);
            g.fillRoundedRectangle (cell, 3.0f);
            if (hasNote)
            {
                const float bottom = cell.getBottom();
                if (k == velocityLane || (k == timingLane && ! note.hasRatchet))
                {
                    const float fraction = k == velocityLane ? (float) note.velocity / 127.0f : (float) note.nudge / 20.0f;
                    // At least 2 pixels are drawn, so a nudge of 0 still shows a bar and the note
                    // can be told from an empty cell.
                    const float h = std::max (2.0f, fraction * lh);
                    g.setColour (colours::stepAccent.withAlpha (alpha));
                    g.fillRoundedRectangle (cell.getX(), bottom - h, cw, h, 2.0f);
                }
                else if (k == timingLane)
                {
                    // A ratcheted note takes no timing value, so a thin dash stands in for the
                    // bar; _applyAt skips such notes in this lane.
                    g.setColour (colours::secondaryText.withAlpha ((juce::uint8) 0x99));
                    g.fillRect (juce::Rectangle<float> (cell.getX() + 4.0f, bottom - 4.0f, cw - 8.0f, 1.5f));
                }
                else
                {
                    const int n = note.hasRatchet ? juce::jlimit (2, 4, note.ratchetCount) : 1;
                    // Blocks stack upwards, sized so that four fit with 2 pixel gaps and margins.
                    // With a lane height of 50 each block is 10 high, and their tops lie 12, 24,
                    // 36 and 48 pixels above the cell's bottom.
                    const float sh = (lh - 10.0f) / 4.0f;
                    for (int j = 0; j < n; ++j)
                    {
                        g.setColour ((j == 0 ? colours::stepOnLow : colours::stepAccent).withAlpha (alpha));
                        g.fillRoundedRectangle (cell.getX() + 2.0f, bottom - 2.0f - (float) (j + 1) * sh - 2.0f * (float) j, cw - 4.0f, sh, 2.0f);
                    }
                }
            }
            if (c == playingColumn)
                paintPlayingCell (g, cell);
        }
    }

    if (! regionMode || ! getStepRange)
        return;
    std::vector<juce::Rectangle<float>> selected;
    for (int k = 0; k < numLanes; ++k)
        if (laneSelected[(size_t) k])
            selected.push_back ({ 0.0f, laneY (k), (float) getWidth(), lh });
    paintLaneSelection (g, selected, getStepRange(), shownBar, getWidth());
}

//==============================================================================
void StepParamsView::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const bool right = e.mods.isRightButtonDown();
    // The note strip above the lanes takes every press in this band, but only a left press outside
    // region mode on a pad that is not rendered starts a drag.
    if (p.x >= (float) lanecolumns::headerWidth && p.y >= 3.0f && p.y < 25.0f)
    {
        if (! regionMode && ! renderedPad && ! right)
        {
            stripDrag.begin (track, shownBar * stepsPerBar + _columnAt (p.x), e.mods.isCtrlDown());
            _showStripDrag();
        }
        return;
    }
    const int lane = laneAt (p.y);
    if (lane < 0)
        return;
    const int column = _columnAt (p.x);
    if (column < 0)
    {
        if (! right)
        {
            _clickLaneName (lane, e.mods);
            return;
        }
        // A right press on a lane that is already selected keeps the whole selection, so the menu
        // can act on several lanes; any other lane becomes the only one first.
        if (! regionMode || ! laneSelected[(size_t) lane])
        {
            _selectOnlyLane (lane);
            if (onDidSelectRows)
                onDidSelectRows();
        }
        if (onDidRequestRowsMenu)
            onDidRequestRowsMenu();
        return;
    }
    if (! regionMode)
    {
        if (renderedPad)
            return;
        dragging = true;
        resetMode = right || e.mods.isAltDown();
        dragLane = lane;
        everyBar = e.mods.isCtrlDown();
        strokeValues.clear();
        // The notes, pad and track are fixed at the press. The selected pad or track may change
        // before the release, and the stroke must still land where it began.
        strokeBase = barNotes;
        strokeSlot = shownSlot;
        strokeTrack = track;
        _applyAt (p);
        return;
    }
    // A left press starts the marquee at one lane and one column. Both ends are reported at once,
    // so a click without a drag already selects a single step.
    if (! right)
    {
        _selectOnlyLane (lane);
        marqueeLane = lane;
        marqueeColumn = column;
        if (onDidDragStepRange)
            onDidDragStepRange (column, column);
        repaint();
        return;
    }
    if (laneSelected[(size_t) lane] && getStepRange)
    {
        // The range is in absolute steps and its end is exclusive: with 16 steps a bar, column 5
        // of bar 2 is step 37, which the range 32 to 37 does not contain. Outside the range or the
        // selected lanes a right press does nothing.
        const auto [s, end] = getStepRange();
        const int step = shownBar * stepsPerBar + column;
        if (s <= step && step < end && onDidRequestRowsMenu)
            onDidRequestRowsMenu();
    }
}

void StepParamsView::_applyAt (juce::Point<float> position)
{
    const int column = _columnAt (position.x);
    if (column < 0)
        return;
    const auto& note = barNotes[(size_t) column];
    // Empty columns are passed over, so a stroke across the bar changes existing notes and never
    // adds one.
    if (note.velocity < 1 || (dragLane == timingLane && note.hasRatchet))
        return;
    const int value = valueForPosition (dragLane, (position.y - laneY (dragLane)) / laneHeight(), resetMode);
    // An equal value is skipped so that a plain click does not create an undo step. With everyBar
    // on, it must still go through, since the same column in other bars may hold a different
    // value.
    if (value == currentValue (note, dragLane) && ! everyBar)
        return;

    // Keyed by step, so passing over a column again replaces its earlier value and only the last
    // one is stored.
    for (const int step : projectService.getStepsToEdit (strokeSlot, shownBar * stepsPerBar + column, everyBar))
        strokeValues[step] = value;

    // Replaying over the base keeps the preview equal to what the commit will write. A note with
    // nudge 5 drawn to ratchet 3 and back to 1 in one stroke keeps its nudge, because only the
    // final 1 is applied.
    barNotes = strokeBase;
    for (const auto& [step, drawn] : strokeValues)
        if (step / stepsPerBar == shownBar && barNotes[(size_t) (step % stepsPerBar)].velocity > 0)
            writeParamLaneValue (barNotes[(size_t) (step % stepsPerBar)], dragLane, drawn);
    repaint();
}

void StepParamsView::_commitStroke()
{
    // Cleared first, so that a reload caused by the edit below is not held back. The values are
    // moved out at the same time, leaving strokeValues empty for the next press.
    dragging = false;
    const auto values = std::exchange (strokeValues, {});
    if (! values.empty())
    {
        TrackStepSelection lists;
        // The steps already include the other bars when everyBar was on, so the flag is not needed
        // again here.
        for (const auto& [step, value] : values)
            lists[(size_t) strokeTrack].add (step);
        const int lane = dragLane;
        // values is captured by reference, so op must not be kept beyond this function. Ratcheted
        // notes in other bars pass through here too, and writeParamLaneValue leaves their timing
        // alone.
        const StepEditOp op = [lane, &values] (std::vector<BeatEventV3>& notes, const std::vector<int>&, int) {
            for (auto& n : notes)
                if (const auto v = values.find (n.step); v != values.end())
                    writeParamLaneValue (n, lane, v->second);
        };
        projectService.applyStepOperation (juce::String (resetMode ? "Reset " : "Draw ") + laneTexts[lane].undoWord,
                                           lists, op, true, strokeSlot);
    }
    // Runs for an empty stroke as well, to take up a reload that was asked for during the drag.
    reload();
}

void StepParamsView::_showStripDrag()
{
    barNotes = stripDrag.shownNotes (shownBar);
    repaint();
}

void StepParamsView::_endStripDrag()
{
    stripDrag.finish();
    reload();
}

void StepParamsView::_clickLaneName (int lane, const juce::ModifierKeys& mods)
{
    ClickSelection selection;
    // Outside region mode the old flags are passed as unselected, so a modifier click cannot
    // extend a selection that is no longer shown.
    for (int k = 0; k < numLanes; ++k)
        selection.flags.push_back (regionMode && laneSelected[(size_t) k]);
    selection.anchor = selectionAnchor;
    const int mode = mods.isShiftDown() ? 2 : mods.isCtrlDown() ? 1 : 0;
    const auto result = applyClickSelection (selection, lane, mode);
    bool any = false;
    // The flags are stored before the callbacks run, so a handler that calls getSelectedRows gets
    // the new selection.
    for (int k = 0; k < numLanes; ++k)
        any |= (laneSelected[(size_t) k] = result.flags[(size_t) k]);
    selectionAnchor = result.anchor;
    if (any && onDidSelectRows)
        onDidSelectRows();
    else if (! any && onDidClearRowSelection)
        onDidClearRowSelection();
    repaint();
}

void StepParamsView::_selectOnlyLane (int lane)
{
    for (int k = 0; k < numLanes; ++k)
        laneSelected[(size_t) k] = k == lane;
    selectionAnchor = lane;
    repaint();
}

void StepParamsView::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (stripDrag.isActive())
    {
        // x is held at the header's edge, since a negative column added to the bar's first step
        // would point into the previous bar.
        stripDrag.dragTo (shownBar * stepsPerBar + _columnAt (std::max (p.x, (float) lanecolumns::headerWidth)));
        _showStripDrag();
        return;
    }
    if (marqueeColumn >= 0)
    {
        int lane = laneAt (p.y);
        // Beyond the lanes the marquee sticks to the nearest one: the first when the pointer is
        // above them, the last when it is below.
        if (lane < 0)
            lane = p.y < 32.0f ? 0 : numLanes - 1;
        std::array<bool, numLanes> wanted {};
        for (int k = std::min (lane, marqueeLane); k <= std::max (lane, marqueeLane); ++k)
            wanted[(size_t) k] = true;
        if (wanted != laneSelected)
        {
            laneSelected = wanted;
            repaint();
        }
        // Reported on each move, even when the lanes stay the same, because the column may have
        // changed. A pointer over the header counts as column 0.
        if (onDidDragStepRange)
            onDidDragStepRange (marqueeColumn, std::max (0, _columnAt (p.x)));
        return;
    }
    if (dragging)
        _applyAt (p);
}

void StepParamsView::mouseUp (const juce::MouseEvent&)
{
    if (stripDrag.isActive())
    {
        _endStripDrag();
        return;
    }
    // Ends a marquee; its selection was already reported during the drag, so nothing is left to
    // store.
    marqueeColumn = -1;
    if (dragging)
        _commitStroke();
}

void StepParamsView::mouseMove (const juce::MouseEvent& e)
{
    const int lane = laneAt (e.position.y);
    // Stays -1 over the lane names, which keeps paint from looking up a note there.
    const int column = lane >= 0 ? _columnAt (e.position.x) : -1;
    if (lane != hoverLane || column != hoverColumn)
    {
        hoverLane = lane;
        hoverColumn = column;
        repaint();
    }
    const juce::String tip = lane >= 0 && e.position.x < (float) lanecolumns::headerWidth ? tooltipText (laneTexts[lane].tooltipKey) : juce::String();
    if (getTooltip() != tip)
        setTooltip (tip);
}

void StepParamsView::mouseExit (const juce::MouseEvent&)
{
    setTooltip ({});
    hoverLane = hoverColumn = -1;
    repaint();
}

void StepParamsView::visibilityChanged()
{
    // Takes up the pad, bar and track chosen while the view was hidden.
    if (isVisible())
        reload();
}

void StepParamsView::onDidRestoreProjectState() { reload(); }

void StepParamsView::onDidChangeBeat (int slot)
{
    // Other pads are ignored. Edits to the shown one arrive here too, and during a drag reload
    // puts them off until the release.
    if (slot == shownSlot)
        reload();
}

void StepParamsView::onDidChangeTrackEvents (int slot, int changedTrack)
{
    if (slot == shownSlot && changedTrack == track)
        reload();
}
} // namespace grovik
