/*
 * Exercises a project service's sample region and effect edits, comparing the text left in the
 * project tree with the values read back, the undo steps and the listener calls. State carries
 * over within a test, so later expectations depend on the edits before them. In the rack and lane
 * tests, an edit that is refused or changes nothing must leave the undo list as it was. Copy,
 * paste and clear take no pad argument and act on the pad chosen through select(), while the lane
 * setters name their pad.
 */
#include "ProjectStateTestDoubles.h"

#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace brindlex::test;
using namespace grovik;

struct FxService : ::testing::Test, ServiceFixture
{
    // A missing child comes back as an invalid tree, on which hasProperty() is false and reading a
    // property gives a void value.
    juce::ValueTree node (const char* type) const { return project().getChildWithName (type); }
    // The null undo manager keeps the selection out of the undo history, so selecting a pad never
    // disturbs the step counts and names checked below.
    void select (int pad) { service->getTemporaryStateTree().setProperty (keys::selectedPad, pad, nullptr); }
};

TEST_F (FxService, SampleRegionsAreStoredNormalisedAndOnlyWhenNotTheWholeSample)
{
    struct Case
    {
        sample::Region region;
        const char* stored; // nullptr: no property
    };
    // The start is capped at 0.995 and the end stays at least 0.005 after it: 1.2 to 0.5 becomes
    // 0.995 to 1, and 0.3 to 0.301 becomes 0.3 to 0.305.
    const Case cases[] {
        { { 1.2f, 0.5f, false, false }, "0.995000 1.000000 0 0" },
        { { 0.3f, 0.301f, false, false }, "0.300000 0.305000 0 0" },
        { { 0.25f, 0.75f, true, true }, "0.250000 0.750000 1 1" },
        { {}, nullptr },
        { { 0.0f, 1.5f, false, false }, nullptr }, // normalises to the whole sample
    };
    for (const auto& c : cases)
    {
        // Storing another region first makes every case a real change, and gives the nullptr cases
        // a property that has to be removed.
        service->setSampleRegion (11, { 0.1f, 0.2f, false, false }, true);
        // Drops the call caused by the setup write, so that only the edit under test is compared.
        listener.take();
        service->setSampleRegion (11, c.region, true);
        const auto regions = node ("SampleRegions");
        if (c.stored == nullptr)
        {
            EXPECT_FALSE (regions.hasProperty (sampleRegionKey (11)));
        }
        else
        {
            EXPECT_EQ (regions[sampleRegionKey (11)].toString(), c.stored);
            EXPECT_EQ (service->getSampleRegion (11), sample::Region::fromString (c.stored));
        }
        EXPECT_EQ (lastUndoName(), "Edit sample region");
        EXPECT_EQ (listener.calls, (Calls { "onDidChangeSampleRegion(11)" }));
    }

    // The same region twice is one undo step; without the flag the write joins the open transaction.
    const int count = undoNames().size();
    service->setSampleRegion (3, { 0.5f, 0.6f, false, false }, true);
    service->setSampleRegion (3, { 0.5f, 0.6f, false, false }, true);
    EXPECT_EQ (undoNames().size(), count + 1);
    // Both unflagged writes land in this transaction, so the count grows by one for pad 3 and one
    // for "Load kit".
    service->getUndoManager().beginNewTransaction ("Load kit");
    service->setSampleRegion (4, { 0.5f, 0.6f, false, false }, false);
    service->setSampleRegion (5, { 0.5f, 0.6f, false, false }, false);
    EXPECT_EQ (undoNames().size(), count + 2);
    EXPECT_EQ (lastUndoName(), "Load kit");

    // Index 11 is accepted above and 12 is not, so this write must leave no property behind.
    service->setSampleRegion (12, { 0.5f, 0.6f, false, false }, true);
    EXPECT_FALSE (node ("SampleRegions").hasProperty ("Region12"));

    // Writing to the tree directly bypasses the setter's normalising, so the reader itself has to
    // fall back to the default region for numbers that are not finite.
    node ("SampleRegions").setProperty (sampleRegionKey (6), "nan inf 1 1", nullptr);
    EXPECT_EQ (service->getSampleRegion (6), sample::Region {});
}

TEST_F (FxService, RackEditsTable)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        const char* undoName; // nullptr: nothing recorded
    };
    // The cases run in order on one service and build on each other. Pitch already sits in row 1,
    // so row 0 can't take it; "mute again" is a no-op only because "mute" ran just before. Rows
    // run from 0 to 3, which makes row 4 out of range.
    const std::vector<Case> cases {
        { "row effect already elsewhere", [&] { service->setFxRowEffect (0, fxPitch); }, nullptr },
        { "row effect already there", [&] { service->setFxRowEffect (1, fxPitch); }, nullptr },
        { "row effect", [&] { service->setFxRowEffect (0, fxVolume); }, "Change FX row effect" },
        { "row effect out of range", [&] { service->setFxRowEffect (4, fxMouth); }, nullptr },
        { "row off", [&] { service->setFxRowEnabled (2, false); }, "FX row off" },
        { "row on", [&] { service->setFxRowEnabled (2, true); }, "FX row on" },
        { "mute", [&] { service->setFxMuted (true); }, "Mute FX" },
        { "mute again", [&] { service->setFxMuted (true); }, nullptr },
        { "unmute", [&] { service->setFxMuted (false); }, "Unmute FX" },
        { "preset", [&] { service->setFxPresetParam (fxBitrot, 2, 0, 8.3f, true); }, "Edit FX preset" },
        { "preset of an unnamed parameter", [&] { service->setFxPresetParam (fxBitrot, 2, 5, 1.0f, true); }, nullptr },
        { "preset out of range", [&] { service->setFxPresetParam (9, 0, 0, 1.0f, true); }, nullptr },
        { "preset with a value that is not a number",
          [&] { service->setFxPresetParam (fxBitrot, 2, 1, std::numeric_limits<float>::quiet_NaN(), true); }, nullptr },
    };
    for (const auto& c : cases)
    {
        listener.take();
        const int before = undoNames().size();
        c.action();
        if (c.undoName != nullptr)
        {
            EXPECT_EQ (undoNames().size(), before + 1) << c.name;
            EXPECT_EQ (lastUndoName(), c.undoName) << c.name;
            // A rack edit reports -1 where a lane edit reports its pad, as in onDidChangeFx(2)
            // further down.
            EXPECT_EQ (listener.calls, (Calls { "onDidChangeFx(-1)" })) << c.name;
        }
        else
        {
            EXPECT_EQ (undoNames().size(), before) << c.name;
            EXPECT_TRUE (listener.calls.empty()) << c.name;
        }
    }

    // The sum of the whole table: only row 0 has a new effect, while the row switch and the mute
    // were each turned back by a later case.
    const auto rack = service->getFxRack();
    EXPECT_EQ (rack.rowFx, (std::array<int, 4> { fxVolume, fxPitch, fxBitrot, fxTapeStop }));
    EXPECT_EQ (rack.rowOn, (std::array<bool, 4> { true, true, true, true }));
    EXPECT_FALSE (service->isFxMuted());
    const auto defaults = makeDefaultFxRack();
    // Editing one parameter stores the whole preset of five values. The first is 8.3 after
    // snapping, and the others keep their defaults, including parameter 1, which was offered NaN.
    EXPECT_EQ (node ("FXRack")[fxPresetKey (fxBitrot, 2)].toString(),
               fxPresetToText ({ snapFxParamValue (getFxParamSpec (fxBitrot, 0), 8.3f), defaults.presets[fxBitrot][2][1],
                                 defaults.presets[fxBitrot][2][2], defaults.presets[fxBitrot][2][3],
                                 defaults.presets[fxBitrot][2][4] }));
    EXPECT_FLOAT_EQ (rack.presets[fxBitrot][2][0], snapFxParamValue (getFxParamSpec (fxBitrot, 0), 8.3f));

    // Without the flag, preset edits join the open transaction (a knob drag).
    service->getUndoManager().beginNewTransaction ("Edit FX preset");
    service->setFxPresetParam (fxPitch, 0, 0, 3.0f, false);
    service->setFxPresetParam (fxPitch, 0, 0, 4.0f, false);
    service->setFxPresetParam (fxPitch, 0, 1, 5.0f, false);
    service->getUndoManager().undo();
    // The table never touched this preset, so one undo of all three writes must bring back the
    // defaults.
    EXPECT_EQ (service->getFxRack().presets[fxPitch][0], defaults.presets[fxPitch][0]);
}

TEST_F (FxService, LaneStepEditsKeepAnEmptyRowText)
{
    // Step 5 keeps 0 because 9 is not accepted, and steps 200 and -1 are dropped. The text ends at
    // the last step in use, so 3 at step 0 and 4 at step 6 give seven digits.
    service->setFxLaneSteps (2, 1, { { 0, 3 }, { 5, 9 }, { 200, 2 }, { -1, 2 }, { 6, 4 } }, "Edit FX steps");
    EXPECT_EQ (node ("FXLanes")[fxLaneKey (2, 1)].toString(), "3000004");
    EXPECT_EQ (lastUndoName(), "Edit FX steps");
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeFx(2)" }));

    // Zeroing the last steps through the setter keeps the property with empty text, whereas
    // clearFx() below removes it.
    service->setFxLaneSteps (2, 1, { { 0, 0 }, { 6, 0 } }, "Edit FX steps");
    EXPECT_TRUE (node ("FXLanes").hasProperty (fxLaneKey (2, 1)));
    EXPECT_EQ (node ("FXLanes")[fxLaneKey (2, 1)].toString(), "");

    const int count = undoNames().size();
    service->setFxLaneSteps (2, 1, { { 3, 0 } }, "Edit FX steps"); // no change
    // Row 4 and, on the next line, pad 16 are out of range and must record nothing.
    service->setFxLaneSteps (2, 4, { { 3, 1 } }, "Edit FX steps");
    service->setFxLaneSteps (16, 0, { { 3, 1 } }, "Edit FX steps");
    EXPECT_EQ (undoNames().size(), count);
}

TEST_F (FxService, PasteAndClearRows)
{
    // Nothing to paste before the first copy.
    select (1);
    EXPECT_FALSE (service->pasteFx ({ 0 }, 0));

    // Steps 0..7 of row 0 of pad 0, copied; pasted into pad 1.
    select (0);
    // The values run 1, 2, 3, 4, 1, 2, 3, 4, so a paste that is shifted by a step shows up.
    std::vector<FxStepEdit> copied;
    for (int s = 0; s < 8; ++s)
        copied.push_back ({ s, (std::uint8_t) (1 + s % 4) });
    service->setFxLaneSteps (0, 0, copied, "Edit FX steps");
    service->copyFxRows ({ 0 }, 0, 8);
    select (1);

    // The single copied row fills both target rows, starting at step 16.
    EXPECT_TRUE (service->pasteFx ({ 1, 3 }, 16));
    EXPECT_EQ (lastUndoName(), "Paste FX");
    auto lanes = service->getFxLanes (1);
    for (int row : { 1, 3 })
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ (lanes.get (row, 16 + s), 1 + s % 4) << row << " " << s;
    EXPECT_EQ (lanes.get (0, 16), 0);

    // Near the end only the steps that exist are written; a negative step pastes at the copy's start.
    EXPECT_TRUE (service->pasteFx ({ 2 }, 124));
    EXPECT_EQ (service->getFxLanes (1).get (2, 127), 4);
    EXPECT_TRUE (service->pasteFx ({ 0 }, -1));
    EXPECT_EQ (service->getFxLanes (1).get (0, 0), 1);

    // Held rows take no paste.
    service->setHeld (keys::heldFxRows, 3, 4, true);
    EXPECT_FALSE (service->pasteFx ({ 3 }, 40));
    // Row 3 is held, so the one pair left joins the copied row to row 1.
    EXPECT_EQ (service->getPastableFxRows ({ 1, 3 }), (std::vector<FxPastePair> { { 0, 1 } }));

    // Clearing: held rows stay, a row left empty loses its property.
    EXPECT_FALSE (service->clearFx ({ 3 }, 0, 128));
    // The range may overrun both ends of the lane. One row that can be cleared is enough for true,
    // even with a held row in the list.
    EXPECT_TRUE (service->clearFx ({ 1, 3 }, -5, 200));
    EXPECT_EQ (lastUndoName(), "Clear FX");
    EXPECT_FALSE (node ("FXLanes").hasProperty (fxLaneKey (1, 1)));
    EXPECT_TRUE (node ("FXLanes").hasProperty (fxLaneKey (1, 3)));
    // The end step is exclusive: of the pasted 1, 2, 3, 4 from step 124 on, only the 2 at step 125
    // goes.
    EXPECT_TRUE (service->clearFx ({ 2 }, 125, 126));
    EXPECT_EQ (service->getFxLanes (1).get (2, 124), 1);
    EXPECT_EQ (service->getFxLanes (1).get (2, 125), 0);
    EXPECT_EQ (service->getFxLanes (1).get (2, 126), 3);

    // Nothing happens on a rendered pad.
    const auto rendered = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindlex-fx-rendered.wav");
    ASSERT_TRUE (rendered.replaceWithText ("x"));
    service->setRenderedBeatFile (1, rendered.getFullPathName());
    // Row 0 still holds the steps pasted at the copy's start and is not held, so the refusal comes
    // from the rendered file alone.
    EXPECT_FALSE (service->clearFx ({ 0 }, 0, 128));
    service->setFxLaneSteps (1, 0, { { 50, 2 } }, "Edit FX steps");
    EXPECT_EQ (service->getFxLanes (1).get (0, 50), 0);
    select (0);
    EXPECT_TRUE (service->pasteFx ({ 0 }, 50)); // other pads still take edits
    EXPECT_EQ (service->getFxLanes (0).get (0, 50), 1);
    rendered.deleteFile();
}

TEST_F (FxService, LaneWindowCoversTheLoop)
{
    service->setFxLaneSteps (4, 0, { { 31, 1 }, { 32, 2 }, { 63, 3 }, { 64, 4 } }, "Edit FX steps");
    service->setFxRowEffect (3, fxMouth);
    service->setBeatStartBar (4, 2);
    service->setBeatEndBar (4, 3);

    // Bars count from 0 with 16 steps each and the end bar is included, so bars 2 to 3 are steps
    // 32 to 63. The values at 31 and 64 sit just outside and would reveal a window that is off by
    // one.
    const auto window = service->buildFxLaneWindow (4);
    EXPECT_EQ (window.length, 32);
    EXPECT_EQ (window.lanes.get (0, 0), 2);
    EXPECT_EQ (window.lanes.get (0, 31), 3);
    EXPECT_EQ (window.lanes.get (0, 32), 0);
    EXPECT_EQ (window.rack.rowFx[3], fxMouth);
}
} // namespace
