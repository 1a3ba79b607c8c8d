/*
 * Shows the selected pad's pattern as a row of bar thumbnails with the loop strip above and the
 * playhead below, and turns mouse gestures into changes of bar, loop or step range. Pad, bar and
 * loop are read from the project service, while the step range and a loop being dragged live in
 * this view. A loop drag fills the pending bars, which the drawing prefers until mouseUp commits
 * them. With regionMode at 1, the same drag selects steps in quarter-bar cells instead. Bars count
 * from 0 over the whole pattern, but the scheduler's jump bar counts from the loop start.
 */
#include "ui/beats/BottomPanelView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectTree.h"
#include "ui/common/AsyncPropertyChange.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
constexpr float thumbnailGap = 6.0f;
// 0x8C is 140 of 255, so bars outside the loop are covered at about 55 percent and stay readable.
constexpr juce::uint8 dimAlpha = 0x8C;
} // namespace

void BottomPanelView::PlayheadComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme::colours::accent);
}

BottomPanelView::BottomPanelView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                  BottomPanelDelegate* d)
    : GrovikComponent (p, s, u),
      delegate (d)
{
    // paint fills the whole area, so nothing behind this view needs drawing.
    setOpaque (true);

    const auto occupancy = projectService.getBarStepOccupancy (projectService.getSelectedBeatSlot());
    for (int bar = 0; bar < numBars; ++bar)
    {
        auto& thumbnail = thumbnails[(size_t) bar];
        thumbnail = std::make_unique<SingleBeatThumbnailView> (p, s, u, bar, occupancy[(size_t) bar]);
        thumbnail->setTooltip (tooltipText ("overview.bar"));
        addAndMakeVisible (*thumbnail);
    }
    addAndMakeVisible (playhead);

    loopStrip.setTooltip (tooltipText ("overview.range"));
    addAndMakeVisible (loopStrip);
    loopStrip.onRangeCommitted = [this] (int start, int end) { _commitLoopRange (start, end); };
    loopStrip.onRangeChanging = [this] (int, int) { repaint(); };
    const int pad = projectService.getSelectedBeatSlot();
    loopStrip.setRange (projectService.getBeatStartBar (pad), projectService.getBeatEndBar (pad));

    updateSelectedBar();
    // Registered once the thumbnails and the strip are set up, because a reported change can lead
    // to refresh, which uses them all.
    projectService.addTemporaryStateListener (this);
    projectService.addSuperTemporaryStateListener (this);

    // Gestures over the children reach this view's handlers; the thumbnails and the playhead
    // take no clicks, so only the strip's presses arrive this way.
    for (auto* child : getChildren())
        child->addMouseListener (this, true);
}

BottomPanelView::~BottomPanelView()
{
    projectService.removeTemporaryStateListener (this);
    projectService.removeSuperTemporaryStateListener (this);
    for (auto* child : getChildren())
        child->removeMouseListener (this);
    // Both lambdas capture this view, so they are cut before the strip is destroyed with the other
    // members.
    loopStrip.onRangeCommitted = nullptr;
    loopStrip.onRangeChanging = nullptr;
}

//==============================================================================
void BottomPanelView::refresh()
{
    const int pad = projectService.getSelectedBeatSlot();
    const auto occupancy = projectService.getBarStepOccupancy (pad);
    for (int bar = 0; bar < numBars; ++bar)
        thumbnails[(size_t) bar]->setOccupancy (occupancy[(size_t) bar]);

    loopStrip.setRange (projectService.getBeatStartBar (pad), projectService.getBeatEndBar (pad));
    // A step range belongs to the pad it was made on. It survives a refresh of that pad, such as
    // after its beat changed, but not a switch to another pad. With no range set, the call does
    // nothing.
    if (pad != rangeSlot)
        clearSelectedStepRange();
    repaint();
}

// Takes the playing bar, counted from the start of the pattern, and the position within the whole
// loop from 0 to 1. Any bar outside 0 to 7 hides the playhead.
void BottomPanelView::updatePlayhead (int bar, float loopPosition)
{
    const int pad = projectService.getSelectedBeatSlot();
    const int jump = processor.getScheduler().jumpBar.load (std::memory_order_relaxed);
    // The scheduler's bar is turned into a pattern bar: jump 1 in a loop starting at bar 2 marks
    // bar 3, and -1 means no marker. This comes before the early return below, so the marker is
    // kept current while the playhead is hidden.
    const int marker = jump >= 0 ? jump + projectService.getBeatStartBar (pad) : -1;
    if (marker != jumpMarkerBar)
    {
        jumpMarkerBar = marker;
        repaint();
    }

    if (bar < 0 || bar > 7)
    {
        playhead.setBounds ({});
        playhead.setVisible (false);
        return;
    }

    const int start = projectService.getBeatStartBar (pad);
    const int end = projectService.getBeatEndBar (pad);
    // Each bar's share of the loop turns the loop position into progress within the bar. For a
    // loop over bars 2 to 5 the share is 0.25, so bar 3 at position 0.375 gives (0.375 - 0.25) /
    // 0.25, or half the thumbnail's width. The lower limit of 1 keeps the division valid.
    const float part = 1.0f / (float) juce::jmax (1, end - start + 1);
    const float progress = juce::jlimit (0.0f, 1.0f, (loopPosition - (float) (bar - start) * part) / part);
    const auto t = thumbnails[(size_t) bar]->getBounds().toFloat();
    playhead.setBounds (juce::roundToInt (t.getX() + 1.0f), juce::roundToInt (t.getBottom() + 4.5f),
                        juce::roundToInt ((t.getWidth() - 2.0f) * progress), 2);
    playhead.setVisible (true);
}

void BottomPanelView::updateSelectedBar()
{
    const int selectedBar = projectService.getSelectedBar();
    for (auto& thumbnail : thumbnails)
        if (thumbnail->setSelected (thumbnail->getBar() == selectedBar))
            thumbnail->repaint();
}

//==============================================================================
void BottomPanelView::setSelectedStepRange (int startStep, int endStep)
{
    // The range includes its start but not its end and holds at least one step: 5 to 3 becomes 5
    // to 6. As start stops at numSteps - 1, that extra step still fits.
    const int start = juce::jlimit (0, numSteps - 1, startStep);
    const int end = endStep < start + 1 ? start + 1 : juce::jmin (endStep, numSteps);
    // Set before the early return, so that choosing the same steps on another pad ties the range
    // to that pad.
    rangeSlot = projectService.getSelectedBeatSlot();
    if (start == rangeStart && end == rangeEnd)
        return;
    rangeStart = start;
    rangeEnd = end;
    repaint();
    if (onDidChangeStepRange)
        onDidChangeStepRange();
}

void BottomPanelView::clearSelectedStepRange()
{
    // A negative rangeStart stands for no range, and listeners are told only when there was one to
    // clear.
    if (rangeStart < 0)
        return;
    rangeStart = rangeEnd = rangeSlot = -1;
    repaint();
    if (onDidChangeStepRange)
        onDidChangeStepRange();
}

std::pair<int, int> BottomPanelView::getSelectedStepRange() const
{
    // Without a range the whole pattern counts as selected, which is also what the marquee then
    // surrounds.
    if (rangeStart < 0)
        return { 0, numSteps };
    return { rangeStart, rangeEnd };
}

//==============================================================================
void BottomPanelView::resized()
{
    thumbnailArea = { 8, 18, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 28) };
    // Seven gaps come off before the width is shared by eight: a view 858 wide leaves 842, minus
    // 42 gives thumbnails of 100, at x 8, 114 and so on up to 750. Each position is worked out
    // from the fraction, so rounding does not add up along the row.
    const float tw = ((float) thumbnailArea.getWidth() - 7.0f * thumbnailGap) / 8.0f;
    for (int i = 0; i < numBars; ++i)
        thumbnails[(size_t) i]->setBounds ((int) ((float) thumbnailArea.getX() + (float) i * (tw + thumbnailGap)),
                                           thumbnailArea.getY(), (int) tw, thumbnailArea.getHeight());

    loopStrip.setBounds (thumbnailArea.getX(), 2, thumbnailArea.getWidth(), 10);
    // The strip gets the left edge of each bar plus the right edge of the last, in its own
    // coordinates. They are taken from the placed thumbnails so that both line up after rounding;
    // in a view 858 wide they run 0, 106 and on to 842.
    for (int i = 0; i < numBars; ++i)
        loopStrip.edges[(size_t) i] = (float) (thumbnails[(size_t) i]->getX() - thumbnailArea.getX());
    loopStrip.edges[8] = (float) (thumbnails[7]->getRight() - thumbnailArea.getX());
    loopStrip.repaint();
}

std::pair<int, int> BottomPanelView::_shownLoopRange() const
{
    // During a drag the dimming follows the bars under the mouse, although the project still holds
    // the old loop.
    if (pendingStartBar >= 0 && pendingEndBar >= 0)
        return { pendingStartBar, pendingEndBar };
    const int pad = projectService.getSelectedBeatSlot();
    return { projectService.getBeatStartBar (pad), projectService.getBeatEndBar (pad) };
}

void BottomPanelView::paint (juce::Graphics& g)
{
    g.fillAll (theme::colours::panelBackground);
    g.setColour (theme::colours::outline);
    g.fillRect (0, 6, getWidth(), 1);

    // Children are painted over this view, so the frames are pushed outward to lie beside the
    // thumbnails instead of under them. The selected bar's thicker frame goes further out and
    // still fits in the gap.
    for (auto& thumbnail : thumbnails)
        g.drawRoundedRectangle (thumbnail->getBounds().toFloat().expanded (0.5f), cornerRadius, 1.0f);

    const int selectedBar = projectService.getSelectedBar();
    if (isValidBar (selectedBar))
    {
        g.setColour (theme::colours::accent);
        g.drawRoundedRectangle (thumbnails[(size_t) selectedBar]->getBounds().toFloat().expanded (1.5f), cornerRadius,
                                2.0f);
    }

    if (isValidBar (jumpMarkerBar))
    {
        const auto t = thumbnails[(size_t) jumpMarkerBar]->getBounds().toFloat();
        g.setColour (theme::colours::accent);
        g.fillRoundedRectangle ({ t.getX() + 1.0f, t.getBottom() + 4.5f, t.getWidth() - 2.0f, 1.5f }, 0.75f);
    }
}

void BottomPanelView::paintOverChildren (juce::Graphics& g)
{
    const auto [loopStart, loopEnd] = _shownLoopRange();
    // This has to be painted after the children, since the veil lies on top of the thumbnails. A
    // loop over the full pattern leaves nothing to dim.
    if (! (loopStart == 0 && loopEnd == numBars - 1))
    {
        g.setColour (theme::colours::windowBackground.withAlpha (dimAlpha));
        for (auto& thumbnail : thumbnails)
            if (thumbnail->getBar() < loopStart || thumbnail->getBar() > loopEnd)
                g.fillRoundedRectangle (thumbnail->getBounds().toFloat(), cornerRadius);
    }

    if (regionMode == 1)
    {
        const auto [s, e] = getSelectedStepRange();
        const float xs = _stepToX (s);
        const float xe = _stepToX (e);
        const auto top = (float) thumbnails[0]->getY();
        const auto height = (float) thumbnails[0]->getHeight();
        theme::drawSelectionMarquee (
            g, { { xs + 1.5f, top + 1.5f, juce::jmax (0.0f, xe - xs - 3.0f), juce::jmax (0.0f, height - 3.0f) } }, 4.0f);
    }
}

//==============================================================================
float BottomPanelView::_stepToX (int step) const
{
    // An end equal to numSteps lies past the last bar and has no thumbnail of its own, so it maps
    // to the right edge of the last one. Other steps map within their bar: one and a half bars in
    // is the middle of the second thumbnail.
    if (step >= numSteps)
        return (float) thumbnails[7]->getRight();
    const auto& t = *thumbnails[(size_t) juce::jlimit (0, 7, step / stepsPerBar)];
    return (float) t.getX() + (float) t.getWidth() * (float) (juce::jmax (0, step) % stepsPerBar) / (float) stepsPerBar;
}

// Returns a quarter-bar cell of four steps, whatever x is. A gap belongs to the bar after it: with
// thumbnails 100 wide at 8 and 114, x 111 gives bar 1 and quarter -1, limited to 0, so cell 4. At
// x 170 it is quarter 2, so cell 6, steps 24 to 27.
int BottomPanelView::_cellAt (float x) const
{
    int bar = numBars - 1;
    for (int i = 0; i < numBars; ++i)
        if ((float) thumbnails[(size_t) i]->getRight() > x)
        {
            bar = i;
            break;
        }
    const auto& t = *thumbnails[(size_t) bar];
    const float quarterWidth = (float) t.getWidth() * 0.25f;
    const int quarter = quarterWidth > 0.0f ? juce::jlimit (0, 3, (int) std::floor ((x - (float) t.getX()) / quarterWidth)) : 0;
    return bar * 4 + quarter;
}

// Every x yields a bar, gaps going to the bar on their right, so a loop drag keeps working between
// and beyond the thumbnails. _thumbnailAt is the strict version for clicks and returns -1 there.
int BottomPanelView::_barAt (float x) const
{
    for (int i = 0; i < numBars - 1; ++i)
        if ((float) thumbnails[(size_t) i]->getRight() > x)
            return i;
    return numBars - 1;
}

int BottomPanelView::_thumbnailAt (juce::Point<int> point) const
{
    for (auto& thumbnail : thumbnails)
        if (thumbnail->getBounds().contains (point))
            return thumbnail->getBar();
    return -1;
}

void BottomPanelView::_selectBarAt (juce::Point<int> point)
{
    const int bar = _thumbnailAt (point);
    if (bar < 0 || bar == projectService.getSelectedBar())
        return;
    // The project is written first, so the delegate and updateSelectedBar both find the new bar
    // there.
    projectService.setSelectedBar (bar);
    if (delegate != nullptr)
        delegate->onDidSelectBar (bar);
    updateSelectedBar();
}

void BottomPanelView::_commitLoopRange (int s, int e)
{
    // With the pending bars gone, drawing goes back to the stored loop. Moving 2 to 4 onto 5 to 7
    // writes end 7 and then start 5; moving it onto 0 to 1 writes start 0 and then end 1.
    pendingStartBar = pendingEndBar = -1;
    const int pad = projectService.getSelectedBeatSlot();
    // The start moves first when it moves left and last when it moves right, so the range
    // never runs backwards between the two writes; an end that stays is not written.
    if (s < projectService.getBeatStartBar (pad))
        projectService.setBeatStartBar (pad, s);
    if (e != projectService.getBeatEndBar (pad))
        projectService.setBeatEndBar (pad, e);
    if (s != projectService.getBeatStartBar (pad))
        projectService.setBeatStartBar (pad, s);

    // Read back from the project, so the strip shows the range that was stored.
    loopStrip.setRange (projectService.getBeatStartBar (pad), projectService.getBeatEndBar (pad));
    repaint();
}

//==============================================================================
void BottomPanelView::mouseDown (const juce::MouseEvent& event)
{
    // Events from the children carry the child's coordinates and must be converted before they are
    // compared with this view's areas.
    const auto e = event.getEventRelativeTo (this);
    const auto point = e.getPosition();
    const bool inArea = thumbnailArea.contains (point);

    if (e.mods.isRightButtonDown())
    {
        if (regionMode != 1 || ! inArea || ! onDidRequestStepRangeMenu)
            return;
        const int cell = _cellAt (e.position.x);
        const auto [s, end] = getSelectedStepRange();
        // The menu opens only when the clicked cell overlaps the range. For steps 8 to 16, cell 1
        // ends at 8 and misses, while cell 3 covers 12 to 16 and hits.
        if (cell * 4 < end && cell * 4 + 4 > s)
            onDidRequestStepRangeMenu();
        return;
    }

    if (regionMode == 1)
    {
        // In this mode the press only sets the anchor; mouseUp selects the bar if no drag
        // followed.
        rangeDragActive = inArea;
        if (inArea)
        {
            rangeDragMoved = false;
            anchorCell = _cellAt (e.position.x);
        }
        return;
    }

    pressedInArea = inArea;
    pressBar = _barAt (e.position.x);
    pendingStartBar = pendingEndBar = -1;
    _selectBarAt (point);
}

void BottomPanelView::mouseDrag (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const bool farEnough = e.getDistanceFromDragStart() >= dragThreshold;

    if (regionMode == 1)
    {
        if (! rangeDragActive)
            return;
        // The threshold applies once per drag, so the range can shrink back to the anchor cell
        // afterwards.
        if (! rangeDragMoved)
        {
            if (! farEnough)
                return;
            rangeDragMoved = true;
        }
        const int cell = _cellAt (e.position.x);
        // Both end cells are included in either direction: from anchor 6 back to cell 4 gives
        // steps 16 to 28.
        setSelectedStepRange (juce::jmin (anchorCell, cell) * 4, juce::jmax (anchorCell, cell) * 4 + 4);
        return;
    }

    if (! pressedInArea || e.mods.isRightButtonDown())
        return;
    // A negative pendingStartBar also means the drag has not begun, so the distance counts only
    // until the first range is set.
    if (pendingStartBar < 0 && ! farEnough)
        return;
    const int bar = _barAt (e.position.x);
    const int start = juce::jmin (bar, pressBar);
    const int end = juce::jmax (bar, pressBar);
    if (start == pendingStartBar && end == pendingEndBar)
        return;
    pendingStartBar = start;
    pendingEndBar = end;
    // Only the strip and the dimming follow the drag; the project is written once, on release.
    loopStrip.setRange (start, end);
    repaint();
}

void BottomPanelView::mouseUp (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    if (regionMode == 1)
    {
        if (! rangeDragActive)
            return;
        rangeDragActive = false;
        if (! rangeDragMoved)
            _selectBarAt (e.getPosition());
        return;
    }

    pressedInArea = false;
    if (pendingStartBar >= 0 && pendingEndBar >= 0)
        _commitLoopRange (pendingStartBar, pendingEndBar);
}

void BottomPanelView::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    if (e.mods.isRightButtonDown() || projectService.isSyncEnabled())
        return;
    const int pad = projectService.getSelectedBeatSlot();
    // A jump makes sense only in the loop being heard, so the selected pad must be the one the
    // scheduler plays.
    if (pad != processor.getScheduler().playingSlot.load (std::memory_order_relaxed))
        return;

    const int bar = _thumbnailAt (e.getPosition());
    const int start = projectService.getBeatStartBar (pad);
    const int end = projectService.getBeatEndBar (pad);
    // This also turns away a double click outside the thumbnails, where bar is -1.
    if (bar < start || bar > end)
        return;
    // The processor expects a bar counted from the loop start: bar 4 in a loop over 2 to 5 is sent
    // as 2.
    processor.jumpToLoopBar (bar - start);
}

//==============================================================================
void BottomPanelView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    AsyncPropertyChange<BottomPanelView>::dispatch (*this, tree, property);
}

void BottomPanelView::_handlePropertyChange (const juce::Identifier& treeType, const juce::Identifier& property)
{
    // The selected pad counts only when it comes from the temporary state node; the other two
    // properties are matched on any tree. A new pad or beat reloads the thumbnails, while a new
    // bar only moves the painted frame.
    if (property == juce::Identifier (keys::selectedPad) && treeType == juce::Identifier (nodes::temporaryProjectState))
        refresh();
    else if (property == juce::Identifier (keys::isBeatGenerated))
        refresh();
    else if (property == juce::Identifier (keys::selectedBeatEditorBar))
        repaint();
}
} // namespace grovik
