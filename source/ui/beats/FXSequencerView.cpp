/*
 * Shows and edits one bar of a pad's FX rows from local copies of the service's state. A reload
 * fills the copies and painting reads only them. Outside region mode a press on a cell starts a
 * stroke that changes the local lanes, and the release compares them with a snapshot and sends the
 * differences to the service in one call. In region mode the same pointer events select rows and
 * report columns through callbacks instead. Service notifications lead back to the reload, which
 * has to wait while a stroke runs because it would overwrite the lanes being painted.
 */
#include "ui/beats/FXSequencerView.h"

#include "model/Fonts.h"
#include "ui/beats/ClickSelection.h"
#include "ui/beats/LaneColumns.h"
#include "ui/common/FxRowEffectMenu.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <algorithm>

namespace grovik
{
namespace
{
// Header boxes of a row (x ranges include the lower and exclude the upper bound).
enum class HeaderBox
{
    none,
    onOff,
    hold,
    pick,
    name
};

// Takes the row's vertical centre in yc and tests the boxes in order. The hold and pick boxes
// overlap from x 99 to 104, and the earlier test gives that strip to hold. Whatever else lies left
// of the header's edge counts as name, including the gaps between boxes, so a press anywhere in
// the header has some effect.
HeaderBox headerBoxAt (juce::Point<float> p, float yc)
{
    if (p.x >= (float) lanecolumns::headerWidth)
        return HeaderBox::none;
    const auto inside = [&p] (float x0, float x1, float y0, float y1) { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; };
    if (inside (1.0f, 19.0f, yc - 9.0f, yc + 9.0f))
        return HeaderBox::onOff;
    if (inside (82.0f, 104.0f, yc - 11.0f, yc + 11.0f))
        return HeaderBox::hold;
    if (inside (99.0f, 120.0f, yc - 11.0f, yc + 11.0f))
        return HeaderBox::pick;
    return HeaderBox::name;
}
} // namespace

FXSequencerView::FXSequencerView (ProjectStateService& s) : projectState (s)
{
    holdIcon.drawable = theme::makeSvgIcon (lanecolumns::tackIcon);
    projectState.addListener (this);
}

// The service is held by reference and must outlive the view. Unregistering here keeps it from
// notifying a destroyed listener.
FXSequencerView::~FXSequencerView() { projectState.removeListener (this); }

void FXSequencerView::reload()
{
    // A paint drag keeps its working copy: the reload runs after its commit at the release.
    if (dragging)
    {
        reloadPending = true;
        return;
    }
    reloadPending = false;
    shownSlot = projectState.getSelectedBeatSlot();
    shownBar = projectState.getSelectedBar();
    lanes = projectState.getFxLanes (shownSlot);
    rack = projectState.getFxRack();
    held = projectState.getHeldFxRows();
    // The hover mark is dropped until the next mouse move finds the pointer's row again.
    hoverHoldRow = -1;
    renderedPad = projectState.hasRenderedBeatFile (shownSlot);
    repaint();
}

std::vector<int> FXSequencerView::getSelectedRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < numFxRows; ++r)
        if (rowSelected[(size_t) r])
            rows.push_back (r);
    return rows;
}

void FXSequencerView::setRegionMode (bool on)
{
    if (regionMode != on)
    {
        // A paint drag cut short by region mode is dropped, as a refused gesture.
        dragging = false;
        marqueeRow = -1;
        // Has to come after dragging is cleared, since otherwise the reload would only mark itself
        // pending again and return.
        if (reloadPending)
            reload();
    }
    regionMode = on;
    repaint();
}

// Each row owns a band of its height plus 8 px, so the gaps belong to rows too. At a view height
// of 232 a row is 50 px high and a band 58: y 57 gives row 0 and y 58 gives row 1, although row 1
// is drawn from 62. Positions outside the four bands give -1.
int FXSequencerView::rowAt (float y) const noexcept
{
    const int r = (int) std::floor (y / (rowHeight() + 8.0f));
    return r >= 0 && r < numFxRows ? r : -1;
}

juce::Rectangle<float> FXSequencerView::cellBounds (int row, int column) const noexcept
{
    return { lanecolumns::cellX (column, getWidth()), rowTop (row), lanecolumns::cellWidth (getWidth()), rowHeight() };
}

int FXSequencerView::_columnAt (float x) const noexcept { return lanecolumns::columnAt (x, getWidth()); }

//==============================================================================
void FXSequencerView::paint (juce::Graphics& g)
{
    for (int r = 0; r < numFxRows; ++r)
        _paintRow (g, r);
    _paintSelection (g);
}

void FXSequencerView::_paintRow (juce::Graphics& g, int r)
{
    namespace colours = theme::colours;
    const float rh = rowHeight();
    const float top = rowTop (r);
    const float yc = top + rh / 2.0f;
    const bool focused = r == focusRow;
    if (focused)
    {
        g.setColour (colours::widgetBackground);
        g.fillRoundedRectangle (0.0f, top, 125.0f, rh, 6.0f);
    }

    const bool on = rack.rowOn[(size_t) r];
    g.setColour (on ? colours::accent : colours::secondaryText);
    if (on)
        g.fillEllipse (4.0f, yc - 6.0f, 12.0f, 12.0f);
    else
        g.drawEllipse (4.5f, yc - 5.5f, 11.0f, 11.0f, 1.0f);

    g.setFont (focused ? makeSemiBoldFont (13.0f) : makeRegularFont (13.0f));
    g.setColour (focused ? colours::accent : colours::controlText);
    g.drawText (fxTypeName (rack.rowFx[(size_t) r]), juce::Rectangle<float> (24.0f, top, 59.0f, rh), juce::Justification::centredLeft, true);

    juce::Colour iconColour = hoverHoldRow == r ? colours::text : colours::secondaryText;
    if (held[(size_t) r])
    {
        theme::drawSelectedCell (g, { 84.0f, yc - 9.0f, 18.0f, 18.0f });
        iconColour = colours::accentStrong;
    }
    holdIcon.draw (g, { 86.0f, yc - 7.0f, 14.0f, 14.0f }, iconColour, 0.0f);
    theme::drawMenuArrow (g, 105.0f, yc - 3.0f, 9.0f, 6.0f, focused ? colours::controlText : colours::secondaryText);

    // The two dimmings multiply: a switched-off row draws its steps at 0.35, a rendered pad at
    // 0.4, and both together at 0.14.
    const auto alpha = lanecolumns::alphaByte ((on ? 1.0f : 0.35f) * (renderedPad ? 0.4f : 1.0f));
    const float cw = lanecolumns::cellWidth (getWidth());
    for (int c = 0; c < 16; ++c)
    {
        const auto cell = cellBounds (r, c);
        const int v = lanes.get (r, shownBar * stepsPerBar + c);
        g.setColour (c % 4 == 0 ? colours::beatStepBackground : colours::widgetBackground);
        g.fillRoundedRectangle (cell, 3.0f);
        if (v > 0)
        {
            // Stored values start at 1 and the colours at 0. The upper bound keeps a larger value
            // on the fourth colour instead of reading past it.
            const auto colour = colours::fxAccents[(size_t) std::min (v - 1, 3)].withAlpha (alpha);
            g.setColour (colour);
            g.fillRoundedRectangle (cell, 3.0f);
            // Equal neighbours are joined by a bar from this cell's centre to the next one's. The
            // next cell is painted afterwards, over the part that reaches into it, and this cell's
            // letter is drawn after the bar so that it stays on top. The last column has no
            // neighbour on screen, so a run that continues in the next bar shows no join.
            if (c < 15 && lanes.get (r, shownBar * stepsPerBar + c + 1) == v)
            {
                const float from = cell.getCentreX();
                const float to = lanecolumns::cellX (c + 1, getWidth()) + cw / 2.0f;
                g.fillRect (juce::Rectangle<float> (from, top + 7.0f, to - from, rh - 14.0f));
            }
            g.setColour (colours::textOnAccent.withAlpha (alpha));
            g.setFont (makeRegularFont (12.0f));
            // Value 1 gives A and value 4 gives D.
            g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + v - 1)), cell, juce::Justification::centred, false);
        }
        if (c == playingColumn)
            paintPlayingCell (g, cell);
    }
}

void FXSequencerView::_paintSelection (juce::Graphics& g)
{
    // Selected rows may exist outside region mode, but they are outlined only while it is on and a
    // step range can be asked for.
    if (! regionMode || ! getStepRange)
        return;
    std::vector<juce::Rectangle<float>> selected;
    for (int r = 0; r < numFxRows; ++r)
        if (rowSelected[(size_t) r])
            selected.push_back ({ 0.0f, rowTop (r), (float) getWidth(), rowHeight() });
    paintLaneSelection (g, selected, getStepRange(), shownBar, getWidth());
}

//==============================================================================
void FXSequencerView::_showEffectMenu (int r)
{
    showFxRowEffectMenu (projectState, r, *this,
                         { 0, juce::roundToInt (rowTop (r)), lanecolumns::headerWidth, juce::roundToInt (rowHeight()) });
}

void FXSequencerView::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const int r = rowAt (p.y);
    if (r < 0)
        return;
    const bool right = e.mods.isRightButtonDown();
    const auto box = headerBoxAt (p, rowTop (r) + rowHeight() / 2.0f);
    // The on/off and hold boxes react to either mouse button and leave the focused row and the
    // selection as they are.
    if (box == HeaderBox::onOff)
    {
        projectState.setFxRowEnabled (r, ! rack.rowOn[(size_t) r]);
        return;
    }
    if (box == HeaderBox::hold)
    {
        projectState.setHeld ("HeldFXRows", r, numFxRows, ! held[(size_t) r]);
        return;
    }
    if (box != HeaderBox::none)
    {
        // Kept before the focus moves, because the plain-click test below needs to know whether
        // the row was already focused.
        const int previousFocus = focusRow;
        focusRow = r;
        if (onDidFocusRowPreset)
            onDidFocusRowPreset (r, rowPreset[(size_t) r]);
        repaint();
        if (box == HeaderBox::pick)
        {
            _showEffectMenu (r);
            return;
        }
        if (! right)
        {
            // Outside region mode a first plain click on a row only focuses it. A second one, or a
            // click with Shift or Ctrl, goes on to select.
            if (! regionMode && r != previousFocus && ! e.mods.isShiftDown() && ! e.mods.isCtrlDown())
                return;
            ClickSelection selection;
            // Outside region mode the old flags are passed as false, so a stale selection cannot
            // leak into the new one. A plain click on the focused row therefore selects it there,
            // while in region mode the same click on the only selected row deselects it.
            for (int k = 0; k < numFxRows; ++k)
                selection.flags.push_back (regionMode && rowSelected[(size_t) k]);
            selection.anchor = selectionAnchor;
            // Shift wins when Ctrl is held as well.
            const auto result = applyClickSelection (selection, r, e.mods.isShiftDown() ? 2 : e.mods.isCtrlDown() ? 1 : 0);
            bool any = false;
            for (int k = 0; k < numFxRows; ++k)
                any |= (rowSelected[(size_t) k] = result.flags[(size_t) k]);
            selectionAnchor = result.anchor;
            repaint();
            if (any && onDidSelectRows)
                onDidSelectRows();
            else if (! any && onDidClearRowSelection)
                onDidClearRowSelection();
            return;
        }
        if (! regionMode)
        {
            _showEffectMenu (r);
            return;
        }
        // A right click inside the selection keeps it, so the menu can act on several rows.
        // Outside it, the clicked row becomes the whole selection first.
        if (! rowSelected[(size_t) r])
        {
            rowSelected = {};
            rowSelected[(size_t) r] = true;
            selectionAnchor = r;
            repaint();
        }
        if (onDidRequestRowsMenu)
            onDidRequestRowsMenu();
        return;
    }

    const int column = _columnAt (p.x);
    if (! regionMode)
    {
        // The steps of a rendered pad cannot be painted, though its header still responds.
        if (renderedPad)
            return;
        const int s = shownBar * stepsPerBar + column;
        // With preset C (index 2) a left press stores 3 in an empty cell. A filled cell is cleared
        // whatever its value, and a right press always clears.
        const int value = ! right && lanes.get (r, s) == 0 ? rowPreset[(size_t) r] + 1 : 0;
        dragging = true;
        dragRow = r;
        dragErase = right;
        lastStep = s;
        everyBar = e.mods.isCtrlDown();
        // Taken before the first step changes, so that the pressed cell is part of the comparison
        // at the release.
        dragSnapshot = lanes;
        bool changed = false;
        _setSteps (r, s, value, changed);
        _setRowPreset (r, value > 0 ? value - 1 : rowPreset[(size_t) r]);
        return;
    }
    if (! right)
    {
        // A marqueeRow of 0 or more is what tells mouseDrag that a region selection is running,
        // and it also fixes the row the selection grows from.
        marqueeRow = r;
        marqueeColumn = column;
        _updateMarquee (r, column);
        return;
    }
    if (rowSelected[(size_t) r] && getStepRange)
    {
        // The range end is exclusive: with the range 16 to 20, a right click on step 19 asks for
        // the menu and one on step 20 does not.
        const auto [s, end] = getStepRange();
        const int step = shownBar * stepsPerBar + column;
        if (s <= step && step < end && onDidRequestRowsMenu)
            onDidRequestRowsMenu();
    }
}

// Writes to the local lanes only. A value outside 0 to maxFxLaneValue is stored as 0. The changed
// flag is set but never reset here, so one flag can collect the result of several calls and the
// caller must start it at false.
void FXSequencerView::_setSteps (int row, int step, int value, bool& changed)
{
    for (const int t : projectState.getStepsToEdit (shownSlot, step, everyBar))
    {
        const int stored = value >= 0 && value <= maxFxLaneValue ? value : 0;
        if (lanes.get (row, t) != stored)
        {
            lanes.set (row, t, stored);
            changed = true;
        }
    }
}

void FXSequencerView::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (marqueeRow >= 0)
    {
        // Clamped rather than taken from rowAt, so a pointer dragged above or below the view still
        // selects up to the first or last row. Over the header the column counts as 0.
        const int row = juce::jlimit (0, numFxRows - 1, (int) std::floor (p.y / (rowHeight() + 8.0f)));
        _updateMarquee (row, p.x < (float) lanecolumns::headerWidth ? 0 : _columnAt (p.x));
        return;
    }
    if (! dragging)
        return;
    const int column = _columnAt (p.x);
    if (column < 0)
        return;
    const int s = shownBar * stepsPerBar + column;
    // A move within the same cell must stop here, because it would count as not going forward and
    // clear the step just painted.
    if (s == lastStep)
        return;
    const int value = s > lastStep && ! dragErase ? rowPreset[(size_t) dragRow] + 1 : 0;
    bool changed = false;
    const int dir = s > lastStep ? 1 : -1;
    // Walks every step since the last event, so a fast pointer leaves no holes, and includes the
    // starting step. Moving from 4 to 7 paints 4, 5, 6 and 7; turning back to 5 then clears 7, 6
    // and 5. With the right button both directions clear.
    for (int t = lastStep; t != s + dir; t += dir)
        _setSteps (dragRow, t, value, changed);
    lastStep = s;
    if (changed)
        repaint();
}

void FXSequencerView::mouseUp (const juce::MouseEvent&)
{
    marqueeRow = -1;
    if (! dragging)
        return;
    // Cleared before the commit, since onDidChangeFx ignores changes while a drag runs and a
    // reload would be put off.
    dragging = false;
    std::vector<FxStepEdit> edits;
    // Looks at all steps of the pad, not just the shown bar, because a stroke with Ctrl may have
    // touched others. A step that ended up with its old value yields no edit, and a stroke without
    // edits writes nothing.
    for (int s = 0; s < numSteps; ++s)
        if (lanes.get (dragRow, s) != dragSnapshot.get (dragRow, s))
            edits.push_back ({ s, lanes.get (dragRow, s) });
    if (! edits.empty())
        projectState.setFxLaneSteps (shownSlot, dragRow, edits, "Edit FX steps");
    // Comes after the commit, as the reload replaces the lanes that the edits are read from.
    if (reloadPending)
        reload();
}

void FXSequencerView::_updateMarquee (int row, int column)
{
    // Rebuilds the row flags from the pressed row to the current one in either direction, so
    // shrinking the marquee releases rows again.
    for (int r = 0; r < numFxRows; ++r)
        rowSelected[(size_t) r] = r >= std::min (row, marqueeRow) && r <= std::max (row, marqueeRow);
    repaint();
    if (onDidDragStepRange)
        onDidDragStepRange (marqueeColumn, column);
}

void FXSequencerView::_setRowPreset (int row, int preset)
{
    focusRow = row;
    rowPreset[(size_t) row] = preset;
    if (onDidFocusRowPreset)
        onDidFocusRowPreset (row, preset);
    repaint();
}

void FXSequencerView::mouseMove (const juce::MouseEvent& e)
{
    const int r = rowAt (e.position.y);
    const auto box = r >= 0 ? headerBoxAt (e.position, rowTop (r) + rowHeight() / 2.0f) : HeaderBox::none;
    const char* key = box == HeaderBox::onOff ? "fx.dot"
                    : box == HeaderBox::hold  ? (held[(size_t) r] ? "fx.hold.on" : "fx.hold")
                    : box == HeaderBox::pick  ? "fx.pick"
                    : box == HeaderBox::name  ? "fx.name"
                                              : nullptr;
    const juce::String tip = key != nullptr ? tooltipText (key) : juce::String();
    // The tooltip and the hover mark are touched only on a change, which spares a repaint on each
    // mouse move.
    if (getTooltip() != tip)
        setTooltip (tip);
    const int holdRow = box == HeaderBox::hold ? r : -1;
    if (holdRow != hoverHoldRow)
    {
        hoverHoldRow = holdRow;
        repaint();
    }
}

void FXSequencerView::mouseExit (const juce::MouseEvent&)
{
    setTooltip ({});
    if (hoverHoldRow != -1)
    {
        hoverHoldRow = -1;
        repaint();
    }
}

void FXSequencerView::visibilityChanged()
{
    if (isVisible())
        reload();
}

void FXSequencerView::onDidRestoreProjectState() { reload(); }
void FXSequencerView::onDidChangeHeldLanes() { reload(); }

void FXSequencerView::onDidChangeFx (int slot)
{
    // A negative slot stands for a change that concerns the shown pad whichever it is; changes to
    // other pads need no reload.
    if (! dragging && (slot < 0 || slot == shownSlot))
        reload();
}

} // namespace grovik
