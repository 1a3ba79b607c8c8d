// Snapshots of the step editor's LOCK, FX and PARAM tabs in both themes at 1x and 2x, with
// probes of the marks a musician reads: strong, weak and cut lock marks and a zoomed lane,
// painted FX rows with their runs, and the parameter bars.

#include "../SnapshotHelper.h"
#include "../StepEditorRig.h"

#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;
namespace colours = theme::colours;

struct LaneSnapshots : ::testing::Test, StepEditorRig
{
    // forEachLook finishes with the light palette applied, and that choice is not tied to the
    // editor. This member limits it to the test, so later tests do not start in the wrong theme.
    ScopedDarkPaletteReset paletteReset;
    int pad = service.getSelectedBeatSlot();

    // A lane point in editor coordinates.
    juce::Point<float> inEditor (juce::Component& lane, juce::Point<float> p) { return p + lane.getPosition().toFloat(); }

    // Renders four images, two palettes at two scales, and runs the probe on each. The same probe
    // coordinates are used at both scales, so they are in the editor's unscaled units. Probes
    // should name their colours inside the lambda, where they are read after the palette has been
    // applied.
    void forEachLook (const juce::String& name, const std::function<void (const Snapshot&)>& probe)
    {
        for (int mode : { 0, 1 })
        {
            // The palette has to change before the repaint and the render, or the image would show
            // the previous theme.
            theme::applyPalette (mode);
            editor->repaint();
            for (float scale : { 1.0f, 2.0f })
            {
                const auto shot = renderSnapshot (*editor, scale, name + (mode == 1 ? "-light" : "-dark"));
                // The file path goes into the trace, so a failed probe names the image to look at.
                SCOPED_TRACE (shot.file.getFullPathName().toStdString());
                probe (shot);
            }
        }
    }
};

TEST_F (LaneSnapshots, LockTabWithStrongWeakAndCutMarksAndAZoomedLane)
{
    // These notes decide which locks count as strong: those on steps 0, 4, 8 and 12 sit on a note,
    // while those on 2, 6 and 9 do not.
    for (int s : { 0, 4, 8, 12 })
        service.setStepActive (0, s, true, true);
    service.setLockLane (0, 0, lockPitch);
    service.setLockLane (0, 1, lockDecay);
    service.setLockLane (0, 2, lockVolume);
    service.setLockLane (0, 3, lockReso);
    // An edit holds track, lock, step and encoded value. The two Volume locks at -24 are at the
    // lane's minimum, one on a note and one without, so that both forms of the cut mark are drawn.
    service.applyLockEdits (pad, { { 0, lockPitch, 0, encodeLockValue (lockPitch, 7.0f) },
                                   { 0, lockPitch, 2, encodeLockValue (lockPitch, -5.0f) },
                                   { 0, lockDecay, 8, encodeLockValue (lockDecay, 0.4f) },
                                   { 0, lockDecay, 9, encodeLockValue (lockDecay, 0.8f) },
                                   { 0, lockVolume, 4, encodeLockValue (lockVolume, -24.0f) },
                                   { 0, lockVolume, 6, encodeLockValue (lockVolume, -24.0f) },
                                   { 0, lockVolume, 12, encodeLockValue (lockVolume, 3.0f) },
                                   { 0, lockReso, 12, encodeLockValue (lockReso, 0.7f) } },
                            "Seed", true);
    processor->setSelectedInstrumentTrack (0);
    editor->selectTab (2);
    play (pad, 12);
    // The tick makes the editor take up the playhead, so it has to follow play().
    editor->timerCallback();
    auto& view = editor->lockLanes;
    // The probes address lanes by lock and not by position, so a wrong lane set has to stop the
    // test here.
    ASSERT_EQ (view.lanes, (std::array<int, 4> { lockPitch, lockDecay, lockVolume, lockReso }));
    // The hover is set directly, as no pointer events are sent. It is on the playhead's step, so
    // both are drawn in the same column.
    view.hoverLane = lockReso;
    view.hoverStep = 12;

    forEachLook ("lock-lanes", [&] (const Snapshot& shot) {
        // Pitch 7 is drawn as a bar from 0 up to 7, so the height of 3.5 is halfway along it and
        // well inside the fill.
        const auto strong = inEditor (view, { view.cellBounds (lockPitch, 0).getCentreX(), view.valueToY (lockPitch, 3.5f) });
        EXPECT_TRUE (closeTo (shot.at (strong.x, strong.y), colours::stepAccent, 6)) << "a lock on a note: a filled bar "
                                                                                       << describe (shot.at (strong.x, strong.y));
        // The bar for -5 hangs below zero, and -2.5 is its middle. An outlined bar must not show
        // the accent there; the tolerance of 20 also rules out shades close to it.
        const auto weak = inEditor (view, { view.cellBounds (lockPitch, 2).getCentreX(), view.valueToY (lockPitch, -2.5f) });
        EXPECT_FALSE (closeTo (shot.at (weak.x, weak.y), colours::stepAccent, 20)) << "a lock without a note: outlined only";
        // cellBounds is relative to the lane view while the image covers the whole editor, so
        // rectangles are shifted by the view's position, as inEditor does for points.
        const auto weakCell = view.cellBounds (lockPitch, 2).translated ((float) view.getX(), (float) view.getY()).toNearestInt();
        EXPECT_GT (shot.countNear (weakCell, colours::stepAccent, 30), 6) << "its outline";

        // The Volume minimum is a boxed cross at the bottom of the cell, not a bar.
        const auto cutCell = view.cellBounds (lockVolume, 4).translated ((float) view.getX(), (float) view.getY());
        // withTop keeps the bottom edge, so this is the square at the foot of the cell. A cell 20
        // wide and 60 high gives the part from 40 to 60.
        const auto cutBox = cutCell.withTop (cutCell.getBottom() - cutCell.getWidth()).toNearestInt();
        EXPECT_GT (shot.countNear (cutBox, colours::stepAccent, 30), 8);
        // The upper third must hold no accent pixel at all, which a bar reaching up the cell would
        // break.
        EXPECT_EQ (shot.countNear (cutCell.withHeight (cutCell.getHeight() / 3.0f).toNearestInt(), colours::stepAccent, 30), 0);
        const auto weakCut = view.cellBounds (lockVolume, 6).translated ((float) view.getX(), (float) view.getY());
        EXPECT_GT (shot.countNear (weakCut.withTop (weakCut.getBottom() - weakCut.getWidth()).toNearestInt(), colours::stepOnLow, 30), 6)
            << "a cut on a step without a note in the weak colour";
    });


    view.zoomedLane = lockVolume;
    view.hoverLane = lockVolume;
    view.hoverStep = 12;
    view.repaint();
    forEachLook ("lock-lane-zoomed", [&] (const Snapshot& shot) {
        const auto lane = view.laneBounds (lockVolume);
        // The zoomed lane gets the height of the view less 36 pixels, so a change to the view's
        // fixed areas has to be matched here.
        EXPECT_EQ (lane.getHeight(), (float) view.getHeight() - 36.0f);
        // The lock on step 12 is +3, yet the probe at -10 expects the fill. Volume bars thus rise
        // from the bottom of the scale and not from zero as Pitch does. The colour must also hold
        // under the playhead and the hover.
        const auto bar = inEditor (view, { view.cellBounds (lockVolume, 12).getCentreX(), view.valueToY (lockVolume, -10.0f) });
        EXPECT_TRUE (closeTo (shot.at (bar.x, bar.y), colours::stepAccent, 6)) << describe (shot.at (bar.x, bar.y));
        // The scale's labels right of the header, in the secondary text colour.
        const auto labels = juce::Rectangle<float> (69.0f, lane.getY(), 54.0f, lane.getHeight()).translated ((float) view.getX(), (float) view.getY());
        // Antialiased text has few pixels of the pure colour, hence the wide tolerance and the low
        // minimum.
        EXPECT_GT (shot.countNear (labels.toNearestInt(), colours::secondaryText, 40), 10);
    });
}

TEST_F (LaneSnapshots, FxTabWithPaintedRows)
{
    // A stored value is the preset index plus one, as 0 is an empty cell. Value 1 is therefore
    // preset A, drawn in fxAccents[0], and value 4 uses fxAccents[3].
    service.setFxLaneSteps (pad, 0, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 } }, "Seed");
    service.setFxLaneSteps (pad, 1, { { 5, 2 }, { 6, 3 } }, "Seed");
    service.setFxLaneSteps (pad, 2, { { 8, 4 }, { 9, 4 } }, "Seed");
    service.setFxRowEnabled (2, false);
    service.setHeld ("HeldFXRows", 3, 4, true);
    editor->selectTab (3);
    // Step 10 keeps the playhead away from the probed cells, which lie on steps 0, 1, 5, 6 and 8.
    play (pad, 10);
    editor->timerCallback();
    auto& lane = editor->fxLane;

    forEachLook ("fx-lanes", [&] (const Snapshot& shot) {
        const auto cell0 = lane.cellBounds (0, 0);
        const auto top = inEditor (lane, { cell0.getCentreX(), cell0.getY() + 3.0f });
        EXPECT_TRUE (closeTo (shot.at (top.x, top.y), colours::fxAccents[0], 4)) << "preset A";
        // The x is the middle of the gap between two cells: if one ends at 20 and the next starts
        // at 22, it is 21. Steps 0 and 1 both hold value 1, so the colour must continue across.
        const auto run = inEditor (lane, { (cell0.getRight() + lane.cellBounds (0, 1).getX()) / 2.0f, cell0.getCentreY() });
        EXPECT_TRUE (closeTo (shot.at (run.x, run.y), colours::fxAccents[0], 4)) << "a run of equal values joins its cells";
        const auto c5 = lane.cellBounds (1, 5);
        // The same gap between steps 5 and 6, which hold 2 and 3; the colour of the left cell must
        // not reach into it.
        const auto gap = inEditor (lane, { (c5.getRight() + lane.cellBounds (1, 6).getX()) / 2.0f, c5.getCentreY() });
        EXPECT_FALSE (closeTo (shot.at (gap.x, gap.y), colours::fxAccents[1], 20)) << "different values stay apart";
        const auto c6 = inEditor (lane, { lane.cellBounds (1, 6).getCentreX(), lane.cellBounds (1, 6).getY() + 3.0f });
        EXPECT_TRUE (closeTo (shot.at (c6.x, c6.y), colours::fxAccents[2], 4)) << "preset C";
        // Row 2 was painted before it was switched off, so its cells still hold value 4 and would
        // show the full fxAccents[3] if the row were on.
        const auto off = inEditor (lane, { lane.cellBounds (2, 8).getCentreX(), lane.cellBounds (2, 8).getY() + 3.0f });
        EXPECT_FALSE (closeTo (shot.at (off.x, off.y), colours::fxAccents[3], 12)) << "a row that is off is faded";
    });
}

TEST_F (LaneSnapshots, ParamTab)
{
    processor->setSelectedInstrumentTrack (0);
    // The note comes first because velocity, nudge and ratchet belong to an existing step. Step 5
    // keeps its default velocity and serves as the tall bar.
    service.setStepActive (0, 1, true, true);
    service.setStepVelocity (0, 1, 40);
    service.setStepActive (0, 5, true, true);
    service.setStepNudge (0, 5, 10);
    service.setStepActive (0, 9, true, true);
    service.setStepRatchet (0, 9, true);
    editor->selectTab (1);
    // The playhead is on step 5, the column of the full velocity probe, so the bar's colour has to
    // hold there too.
    play (pad, 5);
    editor->timerCallback();
    auto& lanes = editor->paramLanes;

    forEachLook ("param-lanes", [&] (const Snapshot& shot) {
        const auto v = lanes.cellBounds (StepParamsView::velocityLane, 5);
        const auto full = inEditor (lanes, { v.getCentreX(), v.getY() + 16.0f });
        EXPECT_TRUE (closeTo (shot.at (full.x, full.y), colours::stepAccent, 6)) << "velocity 100 reaches near the top";
        const auto soft = lanes.cellBounds (StepParamsView::velocityLane, 1);
        const auto above = inEditor (lanes, { soft.getCentreX(), soft.getY() + 8.0f });
        EXPECT_FALSE (closeTo (shot.at (above.x, above.y), colours::stepAccent, 20)) << "velocity 40 stays low";
        const auto r = lanes.cellBounds (StepParamsView::ratchetLane, 9);
        // Aims at the middle of the lowest block: up 2 pixels from the bottom, then an eighth of
        // the height less 10. In a lane 50 high that is 2 + 5, so 7 pixels above the bottom.
        const auto block = inEditor (lanes, { r.getCentreX(), r.getBottom() - 2.0f - (r.getHeight() - 10.0f) / 8.0f });
        EXPECT_TRUE (closeTo (shot.at (block.x, block.y), colours::stepOnLow, 6)) << "the first ratchet block";
    });
}
} // namespace
