/*
 * Shows one bar of a track's parameter locks as lanes of 16 cells and turns pointer gestures into
 * lock edits. refresh() copies project and processor state into members, and painting and hit
 * testing then work mostly from those copies. A drawing stroke changes only the local copy of the
 * locks until the button is released, when the differences go to the project service as one batch.
 * In region mode the same gestures select lanes and a step range instead of drawing. Menus are
 * built as models whose result handlers hold a safe pointer, because the answer can arrive after
 * the view is gone.
 */
#include "ui/beats/StepLocksView.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/MotionFiles.h"
#include "model/Fonts.h"
#include "model/TrackVocabulary.h"
#include "ui/beats/ClickSelection.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace
{
constexpr const char* zoomInBody = R"(<g fill="none" stroke="currentColor" stroke-width="1.75" stroke-linecap="round">)"
                                   R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21"/><path d="M10.5 7.5v6M7.5 10.5h6"/></g>)";
constexpr const char* zoomOutBody = R"(<g fill="none" stroke="currentColor" stroke-width="1.75" stroke-linecap="round">)"
                                    R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21"/><path d="M7.5 10.5h6"/></g>)";
// Menu ids carry a list index: entry 5 is 105 when applied and 100005 when deleted. Ids 1 to 3
// belong to the fixed commands, so the ranges must stay apart.
constexpr int firstMotionId = 100;
constexpr int firstDeleteId = 100000;

// For these parameters bars grow up or down from zero and the middle scale label is 0; for the
// others bars grow from the minimum.
bool isBipolar (int param)
{
    return param == lockPitch || param == lockFilter || param == lockPan || param == lockLow || param == lockMid || param == lockHigh;
}

// At their minimum these parameters get a crossed box instead of a bar, which would otherwise
// shrink to a thin sliver there.
bool hasCutMark (int param) { return param == lockVolume || param == lockLow || param == lockMid || param == lockHigh; }

juce::String paramName (int param) { return getLockParamSpec (param).name; }
} // namespace

StepLocksView::StepLocksView (GrovikAudioProcessor& p, ProjectStateService& s)
    : processor (p), projectService (s), stripDrag (s)
{
    // Zero means "no lock", so a paint before the first refresh() finds no locked step.
    locks.fill (0);
    locksBefore.fill (0);
    barNotes = readBarNotes (nullptr, 0, 0);
    holdIcon.drawable = theme::makeSvgIcon (lanecolumns::tackIcon);
    zoomInIcon.drawable = theme::makeSvgIcon (zoomInBody);
    zoomOutIcon.drawable = theme::makeSvgIcon (zoomOutBody);
    motionsFolder = [] { return motion::getMotionsFolder(); };
    // The box opens without blocking. The answer comes through the callback later, true for any
    // result other than 0, so callers must pass whatever they need into it by value.
    confirm = [this] (const juce::String& title, const juce::String& message, const juce::String& confirmText, std::function<void (bool)> answer) {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, confirmText, "Cancel", this,
                                            juce::ModalCallbackFunction::create ([answer] (int r) { answer (r != 0); }));
    };
    warn = [this] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", this);
    };
    // Needs the motionsFolder hook set above; without it _motionsFolder() yields an empty File.
    motions = loadMotionList (_motionsFolder(), &projectService);
    projectService.addListener (this);
    setWantsKeyboardFocus (true);
}

// Pairs with addListener in the constructor, so the service holds no pointer to a destroyed view.
StepLocksView::~StepLocksView() { projectService.removeListener (this); }

juce::File StepLocksView::_motionsFolder() const { return motionsFolder ? motionsFolder() : juce::File(); }

//==============================================================================
void StepLocksView::refresh()
{
    // A stroke keeps its working copy: the refresh runs once the stroke is committed.
    if (drawing || stripDrag.isActive())
    {
        // _commitStroke() or setRegionMode() runs the postponed refresh; a note strip drag instead
        // ends with a direct refresh() in mouseUp(). Since slot, bar and track are not reloaded
        // meanwhile, a stroke commits to the place where it began.
        refreshPending = true;
        return;
    }
    refreshPending = false;
    slot = projectService.getSelectedBeatSlot();
    bar = projectService.getSelectedBar();
    track = processor.getSelectedInstrumentTrack();
    locks = projectService.getStepLocks (slot);
    lanes = projectService.getLockSlots()[(size_t) track];
    // Zoom is remembered by parameter, not by lane position. If that parameter has left the
    // track's lanes, the view falls back to showing all four.
    if (zoomedLane >= 0 && std::find (lanes.begin(), lanes.end(), zoomedLane) == lanes.end())
        zoomedLane = -1;

    // Lanes that no longer exist drop out of the selection, and the rest take the current lane
    // order.
    const auto shownSelection = selectedShownLanes();
    if (shownSelection != selectedLanes)
    {
        selectedLanes = shownSelection;
        if (selectedLanes.empty() && regionMode && onDidClearLaneSelection)
        {
            // Posted rather than called directly, since refresh() may be running inside a project
            // notification. By the time it runs the view may be gone, region mode off or lanes
            // selected again, hence the repeated checks.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<StepLocksView> (this)] {
                if (safe != nullptr && safe->regionMode && safe->selectedLanes.empty() && safe->onDidClearLaneSelection)
                    safe->onDidClearLaneSelection();
            });
        }
    }
    held = projectService.getHeldLockParams();
    // While this is set, drawing, strip dragging and the lock-changing menu items are disabled,
    // and locks are painted fainter.
    rendered = projectService.hasRenderedBeatFile (slot);
    barNotes = readBarNotes (projectService.getBeatSlot (slot), track, bar);
    // Knob values stand in wherever a step has no lock, both in painting and in the readout.
    trackValues = processor.getParameters().trackLockValues (track);
    repaint();
}

// Painting, hit testing and lane dragging all go through this list, so zooming to one lane limits
// all three at once.
std::vector<int> StepLocksView::shownLanes() const
{
    if (zoomedLane >= 0)
        return { zoomedLane };
    return { lanes.begin(), lanes.end() };
}

// Walks the lanes rather than the selection, so the result follows lane order and skips anything
// not on a lane.
std::vector<int> StepLocksView::selectedShownLanes() const
{
    std::vector<int> out;
    for (const int p : lanes)
        if (std::find (selectedLanes.begin(), selectedLanes.end(), p) != selectedLanes.end())
            out.push_back (p);
    return out;
}

void StepLocksView::setRegionMode (bool on)
{
    if (regionMode != on)
    {
        // Region mode cancels a stroke: its uncommitted values go back to the project's.
        if (drawing)
        {
            // Must be cleared before the refresh() below, which would otherwise see a stroke in
            // progress and postpone itself again.
            drawing = false;
            locks = locksBefore;
        }
        if (stripDrag.isActive())
        {
            // Cancelling leaves barNotes holding the drag's preview, so the notes are read again
            // from the project.
            stripDrag.cancel();
            barNotes = readBarNotes (projectService.getBeatSlot (slot), track, bar);
        }
        // Ends a range drag in progress: mouseDrag() extends a range only while this is zero or
        // more.
        rangeAnchorStep = -1;
        if (refreshPending)
            refresh();
    }
    regionMode = on;
    // Lane selection has meaning only in region mode. The clear callback is not fired here.
    if (! on)
        selectedLanes.clear();
    repaint();
}

//==============================================================================
juce::Rectangle<float> StepLocksView::laneBounds (int param) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // The zoomed lane takes all the height below the note strip, and other parameters get an empty
    // rectangle that callers can test.
    if (zoomedLane >= 0)
        return param == zoomedLane ? juce::Rectangle<float> (0.0f, 32.0f, W, H - 36.0f) : juce::Rectangle<float>();
    // The 60 pixels are 32 above, three gaps of 8 and 4 below. At a height of 260 each lane is 50
    // high, with tops at 32, 90, 148 and 206, and the last one ends at 256.
    const float lh = (H - 60.0f) / 4.0f;
    for (int k = 0; k < 4; ++k)
        if (lanes[(size_t) k] == param)
            return { 0.0f, 32.0f + (float) k * (lh + 8.0f), W, lh };
    return {};
}

// Each lane also claims half of the 8 pixel gap on either side. The lower bound is inclusive and
// the upper exclusive, so a point in a gap belongs to one lane: with lanes at 32 to 82 and 90 to
// 140, y = 86 falls in the second. Returns -1 outside the lanes.
int StepLocksView::laneAt (float y) const
{
    for (const int p : shownLanes())
    {
        const auto r = laneBounds (p);
        if (y >= r.getY() - 4.0f && y < r.getBottom() + 4.0f)
            return p;
    }
    return -1;
}

juce::Rectangle<float> StepLocksView::cellBounds (int param, int step) const
{
    const auto lane = laneBounds (param);
    return { lanecolumns::cellX (step, getWidth()), lane.getY(), lanecolumns::cellWidth (getWidth()), lane.getHeight() };
}

// Linear, with the minimum on the lane's bottom edge and the maximum on its top edge. For a range
// of 0 to 1 in a lane from 32 to 82, 0.25 gives 82 - 12.5 = 69.5. The value is not clamped here.
float StepLocksView::valueToY (int param, float value) const
{
    const auto lane = laneBounds (param);
    const auto& def = getLockParamSpec (param);
    return lane.getBottom() - (value - def.minimum) / (def.maximum - def.minimum) * lane.getHeight();
}

// Also used by chevronBounds() to measure the name, so the chevron's click area follows the text
// when selecting or zooming changes the font.
juce::Font StepLocksView::_nameFont (int param) const
{
    if (param == zoomedLane)
        return makeSemiBoldFont (14.0f);
    const bool selected = regionMode && std::find (selectedLanes.begin(), selectedLanes.end(), param) != selectedLanes.end();
    return selected ? makeSemiBoldFont (13.0f) : makeRegularFont (13.0f);
}

// The chevron sits 5 pixels after the measured name, so its position depends on the parameter, the
// zoom and the selection.
juce::Rectangle<float> StepLocksView::chevronBounds (int param) const
{
    const auto lane = laneBounds (param);
    const float nameWidth = _nameFont (param).getStringWidthFloat (paramName (param));
    if (param == zoomedLane)
        return { 8.0f + nameWidth + 5.0f, lane.getY() + 6.0f, 9.0f, 6.0f };
    return { 24.0f + nameWidth + 5.0f, lane.getCentreY() - 3.0f, 9.0f, 6.0f };
}

juce::Rectangle<float> StepLocksView::holdBounds (int param) const
{
    const auto lane = laneBounds (param);
    return param == zoomedLane ? juce::Rectangle<float> (28.0f, lane.getY() + 22.0f, 20.0f, 20.0f)
                               : juce::Rectangle<float> (85.0f, lane.getCentreY() - 9.0f, 18.0f, 18.0f);
}

juce::Rectangle<float> StepLocksView::zoomBounds (int param) const
{
    const auto lane = laneBounds (param);
    return param == zoomedLane ? juce::Rectangle<float> (6.0f, lane.getY() + 22.0f, 20.0f, 20.0f)
                               : juce::Rectangle<float> (105.0f, lane.getCentreY() - 9.0f, 18.0f, 18.0f);
}

// Returns 3 for the chevron, 1 for zoom, 2 for hold and 0 for none, with the lane in the out
// parameter, or -1 if nothing was hit.
int StepLocksView::headerHitAt (juce::Point<float> p, int& lane) const
{
    lane = -1;
    for (const int param : shownLanes())
    {
        const bool zoomed = param == zoomedLane;
        int code = 0;
        // Tested first because its padded area can reach into the hold button after a long name:
        // with a name 55 pixels wide it spans 78 to 99 while the hold button starts at 85, and the
        // chevron wins there.
        if (chevronBounds (param).expanded (6.0f).contains (p))
            code = 3;
        else if (zoomBounds (param).expanded (zoomed ? 0.0f : 2.0f).contains (p))
            code = 1;
        else if (holdBounds (param).expanded (zoomed ? 0.0f : 1.0f).contains (p))
            code = 2;
        if (code != 0)
        {
            lane = param;
            return code;
        }
    }
    return 0;
}

// Top, middle and bottom values for the zoomed scale's labels and guide lines. Bipolar parameters
// use 0 as the middle.
std::array<float, 3> StepLocksView::scaleValues (int param) const
{
    const auto& def = getLockParamSpec (param);
    float middle = 0.0f;
    if (! isBipolar (param))
    {
        middle = juce::jlimit (def.minimum, def.maximum, (def.minimum + def.maximum) / 2.0f);
        // Keeps the middle on a value the parameter can take: a range of 0 to 127 in steps of 1
        // has its centre at 63.5, which becomes 64. A step of 0 means no rounding.
        middle = def.step > 0.0f ? std::round (middle / def.step) * def.step : middle;
    }
    return { def.maximum, middle, def.minimum };
}

// Uses the step's own filter lock if it has one, otherwise the knob. The filter counts as off
// within 0.005 of zero.
bool StepLocksView::isFilterOff (int step) const
{
    const auto byte = getStepLock (locks, track, lockFilter, bar * stepsPerBar + step);
    const auto& def = getLockParamSpec (lockFilter);
    float value = trackValues[lockFilter];
    if (byte != 0)
    {
        value = juce::jlimit (def.minimum, def.maximum, decodeLockValue (lockFilter, byte));
        // Rounding to the parameter's step removes the small error a value picks up from being
        // stored in a byte, so a lock at zero is recognised. The division needs a filter step
        // above zero.
        value = std::round (value / def.step) * def.step;
    }
    return std::abs (value) <= 0.005f;
}

// The step is relative to the shown bar. The "Knob" prefix marks a value that comes from the track
// because the step has no lock.
juce::String StepLocksView::readoutText (int param, int step) const
{
    const auto byte = getStepLock (locks, track, param, bar * stepsPerBar + step);
    juce::String text = byte != 0 ? formatLockValue (param, decodeLockValue (param, byte))
                                  : "Knob " + formatLockValue (param, trackValues[param]);
    if (param == lockReso && isFilterOff (step))
        text << " (filter off)";
    return text;
}

//==============================================================================
void StepLocksView::paint (juce::Graphics& g)
{
    // Drawn in this order so the selection ends up on top of the lanes.
    paintNoteStrip (g, barNotes, getWidth());
    for (const int param : shownLanes())
        _paintLane (g, param);
    _paintSelection (g);
}

void StepLocksView::_paintHeader (juce::Graphics& g, int param, juce::Rectangle<float> lane)
{
    namespace colours = theme::colours;
    const bool zoomed = param == zoomedLane;
    const float m = lane.getCentreY();
    const bool selected = regionMode && std::find (selectedLanes.begin(), selectedLanes.end(), param) != selectedLanes.end();
    g.setFont (_nameFont (param));
    g.setColour (selected ? colours::accent : zoomed ? colours::text : colours::controlText);
    g.drawText (paramName (param), zoomed ? juce::Rectangle<float> (8.0f, lane.getY(), 66.0f, 18.0f) : juce::Rectangle<float> (24.0f, m - 9.0f, 59.0f, 18.0f),
                juce::Justification::centredLeft, false);

    const auto chevron = chevronBounds (param);
    juce::Path v;
    v.startNewSubPath (chevron.getTopLeft());
    v.lineTo (chevron.getCentreX(), chevron.getBottom());
    v.lineTo (chevron.getTopRight());
    g.setColour (hoverKind == 3 && hoverKindLane == param ? colours::text : colours::secondaryText);
    g.strokePath (v, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The active look takes precedence over hover, so a button that is switched on does not change
    // under the pointer.
    const auto paintButton = [&] (juce::Rectangle<float> box, bool on, bool hovered, theme::SvgIcon& icon) {
        juce::Colour colour = colours::secondaryText;
        if (on)
        {
            theme::drawSelectedCell (g, box);
            colour = colours::accentStrong;
        }
        else if (hovered)
        {
            g.setColour (colours::hoverFill);
            g.fillRoundedRectangle (box, 4.0f);
            colour = colours::text;
        }
        icon.draw (g, box.reduced (3.0f), colour, 0.0f);
    };
    paintButton (zoomBounds (param), zoomed, hoverKind == 1 && hoverKindLane == param, zoomed ? zoomOutIcon : zoomInIcon);
    paintButton (holdBounds (param), held[(size_t) param], hoverKind == 2 && hoverKindLane == param, holdIcon);

    g.setColour (colours::secondaryText);
    g.setFont (makeRegularFont (11.0f));
    if (zoomed)
    {
        for (const float value : scaleValues (param))
        {
            // Labels are centred on their value but kept inside the lane. For a lane starting at
            // 32, the maximum's label would start at 26 and is moved down to 32.
            const float y = juce::jlimit (lane.getY(), lane.getBottom() - 12.0f, valueToY (param, value) - 6.0f);
            g.drawText (formatLockValue (param, value), juce::Rectangle<float> (69.0f, y, 54.0f, 12.0f), juce::Justification::centredRight, false);
        }
    }
    if (hoverLane == param && hoverStep >= 0)
    {
        const auto text = readoutText (param, hoverStep);
        // The zoomed header has room for the text on two lines; a normal lane has one line below
        // the name, cut short if too long.
        if (zoomed)
            g.drawFittedText (text, juce::Rectangle<float> (8.0f, lane.getY() + 48.0f, 66.0f, 30.0f).toNearestInt(), juce::Justification::topLeft, 2, 1.0f);
        else
            g.drawText (text, juce::Rectangle<float> (24.0f, m + 9.0f, 103.0f, 12.0f), juce::Justification::centredLeft, true);
    }
}

void StepLocksView::_paintLane (juce::Graphics& g, int param)
{
    namespace colours = theme::colours;
    const auto lane = laneBounds (param);
    _paintHeader (g, param, lane);

    const auto& def = getLockParamSpec (param);
    const float cw = lanecolumns::cellWidth (getWidth());
    // Snapped like the lock values below, so a knob and a lock at the same setting are drawn at
    // the same height.
    const float knobY = valueToY (param, snapLockValue (param, trackValues[param]));
    // The base line from which bars grow.
    const float zeroY = valueToY (param, isBipolar (param) ? 0.0f : def.minimum);

    // The motion under the menu's highlight, when it writes this lane and the shown bar.
    const motion::Curve* preview = nullptr;
    int previewBars = 1;
    const int loopStart = projectService.getBeatStartBar (slot) * stepsPerBar;
    if (previewMotion >= 0 && motions != nullptr && previewMotion < (int) motions->templates.size())
    {
        const auto& t = motions->templates[(size_t) previewMotion];
        const auto [start, length] = motionRange();
        // Compares whole bars: with 16 steps a bar, a range starting at 16 with length 32 covers
        // bars 1 and 2, counted from zero.
        const bool inRange = bar * stepsPerBar >= start && bar * stepsPerBar < start + length;
        for (const auto& c : t.curves)
            if (c.lane == param && inRange)
                preview = &c;
        previewBars = std::max (1, t.bars);
    }
    // Existing locks and knob lines fade so the previewed motion stands out over them.
    const float fade = preview != nullptr ? 0.25f : 1.0f;

    // A square as wide as the cell less 4 pixels, resting near the lane's bottom edge, with a
    // cross inside.
    const auto cutMark = [&] (float x, juce::Colour colour) {
        const juce::Rectangle<float> box (x + 2.0f, lane.getBottom() - cw + 2.0f, cw - 4.0f, cw - 4.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (box, 2.0f, 1.2f);
        const auto inner = box.reduced (2.0f);
        g.drawLine ({ inner.getTopLeft(), inner.getBottomRight() }, 1.2f);
        g.drawLine ({ inner.getTopRight(), inner.getBottomLeft() }, 1.2f);
    };

    for (int i = 0; i < 16; ++i)
    {
        const float x = lanecolumns::cellX (i, getWidth());
        const juce::Rectangle<float> cell (x, lane.getY(), cw, lane.getHeight());
        const bool hasNote = barNotes[(size_t) i].velocity > 0;
        g.setColour (hasNote ? colours::hoverFill : colours::widgetBackground);
        g.fillRoundedRectangle (cell, 3.0f);

        const auto byte = getStepLock (locks, track, param, bar * stepsPerBar + i);
        if (byte > 0)
        {
            // A lock is drawn solid only where it has something to act on: the step needs a note,
            // and a resonance lock also needs the filter to be on.
            const bool strong = hasNote && ! (param == lockReso && isFilterOff (i));
            const float a = fade * (rendered ? 0.4f : 1.0f);
            const auto c = colours::stepAccent.withAlpha (lanecolumns::alphaByte (a));
            const float v = snapLockValue (param, decodeLockValue (param, byte));
            const float valueY = valueToY (param, v);
            // Spans from the base line to the value in either direction. The 2 pixel minimum keeps
            // a lock visible when its value lies on the base line, such as a pan of 0.
            const juce::Rectangle<float> barArea (x, std::min (zeroY, valueY), cw, std::max (std::abs (zeroY - valueY), 2.0f));
            if (hasCutMark (param) && v <= def.minimum)
                cutMark (x, strong ? c : colours::stepOnLow.withAlpha (lanecolumns::alphaByte (a)));
            else if (strong)
            {
                g.setColour (c);
                g.fillRoundedRectangle (barArea, 2.0f);
            }
            else
            {
                // A lock without audible effect becomes an outline over a weak fill: an outline
                // alpha of 255 gives a fill alpha of 38.
                g.setColour (colours::stepAccent.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (0.15f * (float) c.getAlpha()))));
                g.fillRoundedRectangle (barArea.reduced (0.75f), 2.0f);
                g.setColour (c);
                g.drawRoundedRectangle (barArea.reduced (0.75f), 2.0f, 1.5f);
            }
        }
        else
        {
            // With no lock, a thin line marks the knob's value, dimmer on steps without a note.
            g.setColour (colours::secondaryText.withMultipliedAlpha ((hasNote ? 1.0f : 0.45f) * fade));
            g.fillRect (juce::Rectangle<float> (x + 2.0f, knobY - 0.75f, cw - 4.0f, 1.5f));
        }

        if (preview != nullptr)
        {
            const int length = previewBars * stepsPerBar;
            // The motion repeats from the loop's start, which may lie after the shown bar. C++
            // remainders keep the sign, so the length is added and the remainder taken again: for
            // a length of 32, step 16 and a loop start of 32, -16 becomes 16.
            const int phase = ((length + (bar * stepsPerBar + i - loopStart) % length) % length);
            const auto previewByte = motion::lockByteFor (*preview, motion::sampleCurve (*preview, (float) phase), trackValues);
            g.setColour (colours::text);
            // A zero byte means the motion leaves this step without a lock, so the preview shows
            // the knob line.
            if (previewByte == 0)
                g.fillRect (juce::Rectangle<float> (x + 2.0f, knobY - 0.75f, cw - 4.0f, 1.5f));
            else
            {
                const float v = snapLockValue (param, decodeLockValue (param, previewByte));
                const float valueY = valueToY (param, v);
                if (hasCutMark (param) && v <= def.minimum)
                    cutMark (x, colours::text);
                else
                    g.drawRoundedRectangle (x + 0.5f, std::min (zeroY, valueY) + 0.5f, cw - 1.0f,
                                            std::max (std::abs (zeroY - valueY), 2.0f) - 1.0f, 2.0f, 1.2f);
            }
        }
        if (i == playheadStep)
            paintPlayingCell (g, cell);
    }

    if (param == zoomedLane)
    {
        // Drawn after the cells so the guide lines stay visible across the bars.
        g.setColour (colours::secondaryText.withAlpha ((juce::uint8) 64));
        for (const float value : scaleValues (param))
            g.fillRect (juce::Rectangle<float> ((float) lanecolumns::headerWidth, valueToY (param, value) - 0.5f,
                                                (float) getWidth() - (float) lanecolumns::headerWidth, 1.0f));
    }
}

void StepLocksView::_paintSelection (juce::Graphics& g)
{
    if (! regionMode)
        return;
    std::vector<juce::Rectangle<float>> selected;
    for (const int param : shownLanes())
        if (std::find (selectedLanes.begin(), selectedLanes.end(), param) != selectedLanes.end())
            selected.push_back (laneBounds (param));
    // With no range callback the pair (0, 0) is passed, a range with equal ends and so no steps.
    paintLaneSelection (g, selected, getSelectedStepRange ? getSelectedStepRange() : std::make_pair (0, 0), bar, getWidth());
}

//==============================================================================
void StepLocksView::_unzoom()
{
    zoomedLane = -1;
    hoverKind = 0;
    // The lanes move under a still pointer, so the old hover position no longer matches what is
    // drawn there.
    hoverLane = hoverStep = -1;
    repaint();
}

// Tests run from the most specific target to the least: header buttons, note strip, lane name,
// then cells. Header buttons come first because they lie inside the area that would otherwise
// count as the lane name.
void StepLocksView::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const bool right = e.mods.isRightButtonDown();
    int headerLane = -1;
    const int hit = headerHitAt (p, headerLane);
    if (hit == 1)
    {
        if (zoomedLane >= 0)
            _unzoom();
        else
        {
            zoomedLane = headerLane;
            // Focus lets Escape reach keyPressed() to leave the zoom. JUCE expects a component to
            // be on screen before it takes focus.
            if (isShowing())
                grabKeyboardFocus();
            hoverKind = 0;
            hoverLane = hoverStep = -1;
            repaint();
        }
        return;
    }
    if (hit == 2)
    {
        // Only the request is sent here. The local flags change when onDidChangeHeldLanes() reads
        // them back.
        projectService.setHeld ("HeldLockParams", headerLane, numLockParams, ! held[(size_t) headerLane]);
        hoverKind = 0;
        return;
    }
    if (hit == 3)
    {
        _showLaneParameterMenu (headerLane);
        return;
    }
    if (p.x >= (float) lanecolumns::headerWidth && p.y >= 3.0f && p.y < 25.0f)
    {
        // The strip edits notes, so it is inactive in region mode, on a rendered slot and for the
        // right button. The click is still consumed and does not fall through to a lane.
        if (! regionMode && ! rendered && ! right)
        {
            stripDrag.begin (track, bar * stepsPerBar + stepAt (p.x), e.mods.isCtrlDown() || e.mods.isCommandDown());
            barNotes = stripDrag.shownNotes (bar);
        }
        return;
    }
    const int lane = laneAt (p.y);
    if (lane < 0)
        return;
    const int step = stepAt (p.x);
    if (step < 0)
    {
        if (! right)
        {
            _clickLaneName (lane, e.mods);
            return;
        }
        // A right click on a lane outside the selection selects it first, so the menu acts on the
        // lane under the pointer. A click inside a selection of several lanes keeps them all.
        const bool isSelected = std::find (selectedLanes.begin(), selectedLanes.end(), lane) != selectedLanes.end();
        if (! regionMode || ! isSelected)
        {
            selectedLanes = { lane };
            anchorLane = lane;
            if (onDidSelectLanes)
                onDidSelectLanes();
            repaint();
        }
        if (onDidRequestLockMenu)
            onDidRequestLockMenu();
        return;
    }
    if (! regionMode)
    {
        if (rendered)
            return;
        drawing = true;
        // Either the right button or Alt erases. The choice holds for the whole stroke, even if
        // the keys change during it.
        drawErase = right || e.mods.isAltDown();
        drawEveryBar = e.mods.isCtrlDown() || e.mods.isCommandDown();
        drawLane = lane;
        // Serves two purposes: setRegionMode() restores it to cancel the stroke, and
        // _commitStroke() compares against it to find what changed.
        locksBefore = locks;
        _drawAt (p);
        return;
    }
    if (! right)
    {
        selectedLanes = { lane };
        anchorLane = rangeAnchorLane = lane;
        rangeAnchorStep = step;
        // A plain click is already a range of one step, which mouseDrag() then extends from the
        // anchor.
        if (onDidDragStepRange)
            onDidDragStepRange (step, step);
        repaint();
        return;
    }
    const bool isSelected = std::find (selectedLanes.begin(), selectedLanes.end(), lane) != selectedLanes.end();
    if (isSelected && getSelectedStepRange)
    {
        const auto [s, end] = getSelectedStepRange();
        const int absolute = bar * stepsPerBar + step;
        // The range is in steps of the whole pattern and excludes its end. With 16 steps a bar,
        // step 3 of bar 1 is 19, inside 16 to 20 but outside 16 to 19.
        if (s <= absolute && absolute < end && onDidRequestLockMenu)
            onDidRequestLockMenu();
    }
}

// Writes to the working copy only. The lane stays the one where the stroke began, so moving above
// or below it pins the value to the maximum or minimum instead of spilling into a neighbour.
void StepLocksView::_drawAt (juce::Point<float> p)
{
    const int s = stepAt (p.x);
    const auto lane = laneBounds (drawLane);
    if (s < 0 || lane.isEmpty())
        return;
    // Zero removes the lock, so an erasing stroke keeps this value.
    std::uint8_t byte = 0;
    if (! drawErase)
    {
        const auto& def = getLockParamSpec (drawLane);
        // Measured from the top, so 0 is the maximum: in a lane from 32 to 82, y = 42 gives 0.2,
        // which is 0.8 on a range of 0 to 1 before snapping.
        const float t = juce::jlimit (0.0f, 1.0f, (p.y - lane.getY()) / lane.getHeight());
        byte = encodeLockValue (drawLane, snapLockValue (drawLane, def.minimum + (def.maximum - def.minimum) * (1.0f - t)));
    }
    bool changed = false;
    // One pointer position can change several steps when drawEveryBar is set. The steps returned
    // index the whole pattern, not the shown bar.
    for (const int step : projectService.getStepsToEdit (slot, bar * stepsPerBar + s, drawEveryBar))
    {
        if (getStepLock (locks, track, drawLane, step) != byte)
        {
            setStepLock (locks, track, drawLane, step, byte);
            changed = true;
        }
    }
    if (changed)
        repaint();
}

void StepLocksView::_commitStroke()
{
    // Cleared before the edits are applied, because onDidChangeStepLocks() and refresh() both hold
    // back while a stroke is in progress.
    drawing = false;
    // Comparing against the snapshot gives at most one edit for each step, however often the
    // pointer crossed it. A step that ended where it began gives none.
    std::vector<LockEdit> edits;
    for (int step = 0; step < numSteps; ++step)
    {
        const auto now = getStepLock (locks, track, drawLane, step);
        if (now != getStepLock (locksBefore, track, drawLane, step))
            edits.push_back ({ track, drawLane, step, now });
    }
    // A stroke that changed nothing does not touch the project.
    if (! edits.empty())
        projectService.applyLockEdits (slot, edits, drawErase ? "Erase locks" : "Draw locks", true);
    if (refreshPending)
        refresh();
}

void StepLocksView::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (stripDrag.isActive())
    {
        // Pointer positions over the header are pulled to the first cell, so dragging off the left
        // edge stays on the bar's first step.
        stripDrag.dragTo (bar * stepsPerBar + std::max (0, stepAt (std::max (p.x, (float) lanecolumns::headerWidth))));
        barNotes = stripDrag.shownNotes (bar);
        repaint();
        return;
    }
    if (rangeAnchorStep >= 0)
    {
        const auto shown = shownLanes();
        int lane = laneAt (p.y);
        // Outside the lanes the drag sticks to the nearest end: the last lane when below, the
        // first when above.
        if (lane < 0)
            lane = p.y >= 32.0f ? shown.back() : shown.front();
        const auto a = std::find (shown.begin(), shown.end(), rangeAnchorLane);
        const auto b = std::find (shown.begin(), shown.end(), lane);
        if (a != shown.end() && b != shown.end())
        {
            // The drag can run either way, so the ends are put in order. The + 1 includes the far
            // lane: from lane 3 up to lane 1 selects lanes 1, 2 and 3.
            std::vector<int> wanted (std::min (a, b), std::max (a, b) + 1);
            if (wanted != selectedLanes)
            {
                selectedLanes = wanted;
                repaint();
            }
        }
        // The anchor is passed first and the current step second, so the second is the smaller one
        // when dragging left.
        if (onDidDragStepRange)
            onDidDragStepRange (rangeAnchorStep, std::max (0, stepAt (p.x)));
    }
    if (drawing)
        _drawAt (p);
}

void StepLocksView::mouseUp (const juce::MouseEvent&)
{
    if (stripDrag.isActive())
    {
        stripDrag.finish();
        // Runs after finish(), as an active strip drag would make refresh() postpone itself.
        refresh();
        return;
    }
    rangeAnchorStep = -1;
    if (drawing)
        _commitStroke();
}

// Translates between parameters, which the view stores, and lane positions, which
// applyClickSelection() works on. Keeping the anchor as a parameter lets it be found again after
// lanes are reordered.
void StepLocksView::_clickLaneName (int param, const juce::ModifierKeys& mods)
{
    ClickSelection selection;
    int index = -1;
    for (int k = 0; k < 4; ++k)
    {
        const int p = lanes[(size_t) k];
        // Outside region mode each flag is false, so a click there starts from an empty selection.
        selection.flags.push_back (regionMode && std::find (selectedLanes.begin(), selectedLanes.end(), p) != selectedLanes.end());
        if (p == anchorLane)
            selection.anchor = k;
        if (p == param)
            index = k;
    }
    // Shift wins when it is held together with Ctrl or Command.
    const int mode = mods.isShiftDown() ? 2 : (mods.isCtrlDown() || mods.isCommandDown()) ? 1 : 0;
    const auto result = applyClickSelection (selection, index, mode);
    anchorLane = result.anchor >= 0 && result.anchor < 4 ? lanes[(size_t) result.anchor] : -1;
    selectedLanes.clear();
    for (int k = 0; k < 4; ++k)
        if (result.flags[(size_t) k])
            selectedLanes.push_back (lanes[(size_t) k]);
    // Exactly one case applies: a click that leaves no lane selected reports a clear, anything
    // else reports a selection.
    if (selectedLanes.empty())
    {
        if (onDidClearLaneSelection)
            onDidClearLaneSelection();
    }
    else if (onDidSelectLanes)
        onDidSelectLanes();
    repaint();
}

//==============================================================================
MenuModel StepLocksView::buildLaneParameterMenu (int param)
{
    MenuModel model;
    const auto at = std::find (lanes.begin(), lanes.end(), param);
    // An empty model tells _showLaneParameterMenu() that there is nothing to open.
    if (at == lanes.end())
        return model;
    const int k = (int) (at - lanes.begin());
    const int n = projectService.countLocks (track, param);
    model.menu.addSectionHeader (juce::String (makeTrackDisplayNames()[(size_t) track]) + ", lane " + juce::String (k + 1));
    // A disabled line of information; its negative id is also ignored by the r > 0 test below.
    if (n > 0)
        model.menu.addItem (-1, "Another param clears these " + juce::String (n) + " " + paramName (param) + " locks (every pad)", false);
    // The -1 entry is not a parameter but marks where the separator goes.
    for (const int p : std::initializer_list<int> { lockVolume, lockPan, lockPitch, lockAttack, lockDecay, lockFilter, lockReso, -1, lockCrush, lockSend1, lockSend2, lockSend3 })
    {
        if (p < 0)
        {
            model.menu.addSeparator();
            continue;
        }
        juce::String text = paramName (p);
        // A parameter already on another lane is labelled as a swap, with lanes counted from 1 for
        // the user.
        const auto other = std::find (lanes.begin(), lanes.end(), p);
        if (other != lanes.end() && other != at)
            text << "  (swap with lane " << (int) (other - lanes.begin()) + 1 << ")";
        // Ids are shifted by one because a popup menu returns 0 when dismissed. Parameter 0 gets
        // id 1, and the handler subtracts it again.
        model.menu.addItem (p + 1, text, ! rendered, p == param);
    }
    model.onResult = [safe = juce::Component::SafePointer<StepLocksView> (this), k] (int r) {
        if (safe != nullptr && r > 0)
            safe->projectService.setLockLane (safe->track, k, r - 1);
    };
    return model;
}

void StepLocksView::_showLaneParameterMenu (int param)
{
    auto model = buildLaneParameterMenu (param);
    if (model.menu.getNumItems() == 0)
        return;
    const auto area = localAreaToGlobal (chevronBounds (param).expanded (4.0f)).toNearestInt();
    showMenuModel (std::move (model), juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (area));
}

//==============================================================================
std::pair<int, int> StepLocksView::motionRange() const
{
    if (previewWholePattern)
    {
        // Both loop bars are inclusive, hence the + 1: with 16 steps a bar, bars 1 to 2 give a
        // start of 16 and a length of 32.
        const auto [startBar, endBar] = projectService.getLoopBars (slot);
        return { startBar * stepsPerBar, (endBar - startBar + 1) * stepsPerBar };
    }
    return { bar * stepsPerBar, stepsPerBar };
}

// Returns the first step and a length in bars, unlike motionRange(), whose length is in steps. The
// length is rounded up to 1, 2, 4 or 8 bars, so a loop of 3 bars is saved as 4, and anything
// longer than 8 is cut to 8.
std::pair<int, int> StepLocksView::saveRange() const
{
    const auto [start, length] = motionRange();
    int bars = 8;
    for (const int b : { 1, 2, 4, 8 })
    {
        if (b * stepsPerBar >= length)
        {
            bars = b;
            break;
        }
    }
    return { start, bars };
}

// Looks at every parameter, not only the four on lanes, and stops at the pattern's end when the
// rounded range reaches past it. The save item in the motions menu depends on it.
bool StepLocksView::hasLocksInSaveRange() const
{
    const auto [start, bars] = saveRange();
    for (int param = 0; param < numLockParams; ++param)
        for (int step = start; step < std::min (numSteps, start + bars * stepsPerBar); ++step)
            if (getStepLock (locks, track, param, step) != 0)
                return true;
    return false;
}

void StepLocksView::onPreviewHighlight (int index, bool highlighted)
{
    // An item losing its highlight clears the preview only if it is still the current one. Moving
    // from item 2 to 3 therefore works whichever of the two notices arrives first.
    const int before = previewMotion;
    if (highlighted)
        previewMotion = index;
    else if (index == previewMotion)
        previewMotion = -1;
    if (previewMotion != before)
        repaint();
}

MenuModel StepLocksView::buildMotionsMenu()
{
    const auto folder = _motionsFolder();
    // Reloaded on each opening, so motions saved or deleted since the last time are reflected.
    motions = loadMotionList (folder, &projectService);
    // The result handler keeps this shared list, so an index in a menu id still means the same
    // motion after the member has been replaced.
    const auto list = motions;

    MenuModel model;
    auto& menu = model.menu;
    menu.addSectionHeader ("Motions for " + juce::String (makeTrackDisplayNames()[(size_t) track]));
    menu.addItem (1, "Apply to the shown bar", true, ! previewWholePattern);
    menu.addItem (2, "Apply to the whole pattern (loops)", true, previewWholePattern);
    menu.addSeparator();

    // One bit for each parameter on a lane: parameters 0 and 3 give binary 1001, which is 9.
    std::uint32_t mask = 0;
    for (const int p : lanes)
        mask |= 1u << (unsigned) p;
    buildMotionsSubmenu (menu, list->templates, motionRange().second / stepsPerBar, firstMotionId, ! rendered,
                         [safe = juce::Component::SafePointer<StepLocksView> (this)] (int index, bool on) {
                             if (safe != nullptr)
                                 safe->onPreviewHighlight (index, on);
                         },
                         mask);

    menu.addSeparator();
    // Without a user data folder nothing can be saved or listed as the user's.
    const bool canSave = folder != juce::File() && ! rendered && hasLocksInSaveRange();
    menu.addItem (3, previewWholePattern ? "Save the pattern's locks as a motion..." : "Save the shown bar's locks as a motion...", canSave);
    juce::PopupMenu deletes;
    // The files run parallel to the templates, and motions that come without a file are skipped.
    // Ids use the position in the full list, so they can have gaps but still index both lists.
    for (size_t i = 0; i < list->files.size(); ++i)
        if (list->files[i] != juce::File())
            deletes.addItem (firstDeleteId + (int) i, motionLabel (list->templates[i]));
    menu.addSubMenu ("Delete a saved motion", deletes, deletes.getNumItems() > 0);

    model.onResult = [safe = juce::Component::SafePointer<StepLocksView> (this), list] (int r) {
        if (safe == nullptr)
            return;
        // The preview must not outlast the menu that highlighted it.
        if (safe->previewMotion >= 0)
        {
            safe->previewMotion = -1;
            safe->repaint();
        }
        const int count = (int) list->templates.size();
        if (r == 1 || r == 2)
        {
            // Choosing a scope changes only the setting and opens the menu again. The reopening is
            // posted so the current result handler can return first.
            safe->previewWholePattern = r == 2;
            juce::MessageManager::callAsync ([safe] {
                if (safe != nullptr)
                    safe->showMotionsMenu();
            });
        }
        else if (r == 3)
            safe->saveLocksAsMotion();
        else if (r >= firstDeleteId && r < firstDeleteId + count)
            safe->deleteMotion (list, r - firstDeleteId);
        else if (r >= firstMotionId && r < firstMotionId + count)
            safe->applyMotion (list, r - firstMotionId);
    };
    return model;
}

void StepLocksView::showMotionsMenu()
{
    auto options = juce::PopupMenu::Options();
    // Without a callback for the target, the menu is placed against the whole view.
    if (getMotionsMenuTarget)
        options = options.withTargetScreenArea (getMotionsMenuTarget());
    else
        options = options.withTargetScreenArea (getScreenBounds());
    showMenuModel (buildMotionsMenu(), options);
}

void StepLocksView::applyMotion (const std::shared_ptr<const MotionList>& list, int index)
{
    // The menu disables these items on a rendered slot, but the slot may have been rendered since
    // it opened, so the state is tested again.
    if (list == nullptr || index < 0 || index >= (int) list->templates.size() || rendered)
        return;
    const auto& t = list->templates[(size_t) index];
    const auto [start, length] = motionRange();
    TrackStepSelection steps;
    // Clipped to the pattern's last step, as the range may reach beyond it.
    for (int s = start; s < std::min (numSteps, start + length); ++s)
        steps[(size_t) track].add (s);
    // Takes the loop's first step as its origin, the same one _paintLane() uses to place the
    // preview.
    const auto op = makeMotionLockOp (t, projectService.getBeatStartBar (slot) * stepsPerBar, processor);
    projectService.applyLockLaneOperation ("Motion: " + juce::String::fromUTF8 (t.name.c_str()), steps, op);
}

void StepLocksView::saveLocksAsMotion()
{
    const auto folder = _motionsFolder();
    if (folder == juce::File() || ! folder.createDirectory())
    {
        warn ("Motion not saved", "The folder for saved motions is not available.");
        return;
    }
    const auto [start, bars] = saveRange();
    // Taken before the dialog opens, so lock edits made while it is up do not change what gets
    // saved.
    pendingMotion = motion::fromLockLanes (locks, track, start, bars, trackValues, {}, "USER");
    const auto initial = folder.getChildFile (juce::String (makeTrackDisplayNames()[(size_t) track]) + " motion.rvmotion");
    // Held in a member because JUCE needs the chooser to stay alive until its callback has run.
    saveChooser = std::make_unique<juce::FileChooser> ("Save locks as motion", initial, "*.rvmotion", true);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe = juce::Component::SafePointer<StepLocksView> (this)] (const juce::FileChooser& chooser) {
                                  // An empty result means the dialog was cancelled.
                                  if (safe != nullptr && chooser.getResult() != juce::File())
                                      safe->saveMotionToFile (chooser.getResult());
                              });
}

void StepLocksView::saveMotionToFile (const juce::File& chosen)
{
    // The dialog names the motion: it is saved where the motion menus list it, in the motions
    // folder under that name made safe, whatever folder the dialog showed or what was typed.
    const auto folder = _motionsFolder();
    auto t = pendingMotion;
    t.name = chosen.getFileNameWithoutExtension().toStdString();
    const auto file = motion::userMotionFile (juce::String::fromUTF8 (t.name.c_str()), folder);
    // Everything is captured by value, since the confirmation may be answered after this method
    // has returned. If the view is gone by then, nothing is written.
    auto save = [safe = juce::Component::SafePointer<StepLocksView> (this), t, folder] {
        juce::String problem;
        if (safe != nullptr && motion::saveUserMotion (t, folder, &problem) == juce::File())
            safe->warn ("Motion not saved", problem.substring (0, 1).toUpperCase() + problem.substring (1));
    };

    // The dialog warned about the file it showed. When the motion's own file is another one that
    // already holds this motion, ask about that one; any other file is never replaced.
    motion::Template existing;
    // Asking again is needed only when the target differs from the file the dialog showed, such as
    // when another folder was chosen or the name had to be altered.
    if (file != chosen && motion::loadMotionFile (file, existing) && existing.name == t.name)
    {
        confirm ("Replace motion", "\"" + file.getFileName() + "\" already exists. Replace it?", "Replace", [save] (bool ok) {
            if (ok)
                save();
        });
        return;
    }
    save();
}

void StepLocksView::deleteMotion (const std::shared_ptr<const MotionList>& list, int index)
{
    if (list == nullptr || index < 0 || index >= (int) list->files.size())
        return;
    // The file chosen in the menu, never whatever sits at that index later; built-ins have none.
    const auto file = list->files[(size_t) index];
    if (file == juce::File())
        return;
    // The handler holds only the file and not the view, so the answer still works once the view
    // has closed. The file may have gone in the meantime, hence the check.
    confirm ("Delete motion", "Delete the saved motion " + motionLabel (list->templates[(size_t) index]) + "?", "Delete", [file] (bool ok) {
        if (ok && file.existsAsFile())
            file.deleteFile();
    });
}

//==============================================================================
void StepLocksView::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const int lane = laneAt (p.y);
    const int step = stepAt (p.x);
    int kindLane = -1;
    const int kind = headerHitAt (p, kindLane);
    // Moves within the same cell or button change nothing visible, so the repaint is skipped.
    if (lane == hoverLane && step == hoverStep && kind == hoverKind && kindLane == hoverKindLane)
        return;
    hoverLane = lane;
    hoverStep = step;
    hoverKind = kind;
    hoverKindLane = kindLane;
    // Reading the held flag needs a valid kindLane, which headerHitAt() guarantees for a non-zero
    // kind.
    const char* key = kind == 3 ? "lock.pick"
                    : kind == 1 ? "lock.zoom"
                    : kind == 2 ? (held[(size_t) kindLane] ? "lock.hold.on" : "lock.hold")
                    : lane >= 0 && p.x < (float) lanecolumns::headerWidth ? "lock.name"
                                                                          : nullptr;
    setTooltip (key != nullptr ? tooltipText (key) : juce::String());
    setMouseCursor (kind != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void StepLocksView::mouseExit (const juce::MouseEvent&)
{
    setTooltip ({});
    hoverLane = hoverStep = -1;
    hoverKind = 0;
    repaint();
}

bool StepLocksView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a plain Escape while zoomed is consumed. Otherwise false is returned, so the key can
    // travel on to a parent component.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown()
        && zoomedLane >= 0)
    {
        _unzoom();
        return true;
    }
    return false;
}

// Brings the copied state up to date each time the view is shown.
void StepLocksView::visibilityChanged()
{
    if (isVisible())
        refresh();
}

void StepLocksView::onDidRestoreProjectState() { refresh(); }
void StepLocksView::onDidChangeLockSlots() { refresh(); }

// Only the shown track in the shown slot matters, since barNotes holds nothing else.
void StepLocksView::onDidChangeTrackEvents (int changedSlot, int changedTrack)
{
    if (changedSlot == slot && changedTrack == track)
        refresh();
}

void StepLocksView::onDidChangeStepLocks (int changedSlot)
{
    // During a stroke the working copy in locks is ahead of the project, so it is left in place.
    if (changedSlot == slot && ! drawing)
        refresh();
}

void StepLocksView::onDidChangeHeldLanes()
{
    // Reads just the held flags instead of calling refresh(), so the buttons update even during a
    // stroke without disturbing its values.
    held = projectService.getHeldLockParams();
    repaint();
}
} // namespace grovik
