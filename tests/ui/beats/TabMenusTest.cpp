// The LOCK, PARAM and FX tabs' menus: their entries over the editor's states, and what each
// entry does to the project through the service, one named undo step per choice.

#include "MenuRig.h"
#include "PointerGestures.h"

#include "model/ProjectTree.h"
#include "ui/beats/FxTabMenu.h"
#include "ui/beats/LockTabMenu.h"
#include "ui/beats/ParamTabMenu.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct TabMenus : ::testing::Test, MenuRig
{
    static constexpr std::pair<int, int> none { 0, 128 };

    MenuModel fxMenu (std::vector<int> rows, bool hasRegion = false, std::pair<int, int> range = none)
    {
        return FxTabMenu::build (std::make_shared<FxTabMenu> (service, std::move (rows), hasRegion, range), *editor);
    }
    MenuModel paramMenu (int track, std::vector<int> lanes, bool hasRegion = false, std::pair<int, int> range = none,
                              std::uint32_t seed = 5)
    {
        return ParamTabMenu::build (std::make_shared<ParamTabMenu> (service, track, std::move (lanes), hasRegion, range, seed),
                                    *editor);
    }
    MenuModel lockMenu (int track, std::vector<int> params, bool hasRegion = false, std::pair<int, int> range = none,
                             std::uint32_t seed = 5)
    {
        return LockTabMenu::build (
            std::make_shared<LockTabMenu> (*processor, service, track, std::move (params), hasRegion, range, seed), *editor);
    }

    void paintFx (int row, std::vector<int> steps, std::uint8_t value)
    {
        std::vector<FxStepEdit> edits;
        for (int s : steps)
            edits.push_back ({ s, value });
        service.setFxLaneSteps (pad(), row, edits, "Paint FX");
    }
    std::vector<int> fxRow (int row) const
    {
        std::vector<int> out;
        const auto lanes = service.getFxLanes (service.getSelectedBeatSlot());
        for (int s = 0; s < 128; ++s)
            out.push_back (lanes.get (row, s));
        return out;
    }

};

// ---- FX tab ------------------------------------------------------------------------------------

TEST_F (TabMenus, FxMenuStatesTable)
{
    // The default rack carries Repeat, Pitch, Bitrot and Tape stop on rows 0..3.
    EXPECT_EQ (outlineMenu (fxMenu ({ 0, 1, 2, 3 }).menu),
               (std::vector<std::string> { "# All FX rows", "1 Copy", "2 Paste [off]", "3 Clear" }));

    fxMenu ({ 3, 2, 1, 0 }).onResult (FxTabMenu::copyId);
    EXPECT_EQ (outlineMenu (fxMenu ({ 0 }, true, { 0, 32 }).menu),
               (std::vector<std::string> { "# Bars 1.1 - 2.4, Repeat", "1 Copy", "2 Paste 4 rows (8 bars)", "3 Clear" }));

    fxMenu ({ 0 }, true, { 4, 6 }).onResult (FxTabMenu::copyId);
    service.setHeld (keys::heldFxRows, 2, 4, true);
    EXPECT_EQ (outlineMenu (fxMenu ({ 2, 0 }, true, { 0, 32 }).menu),
               (std::vector<std::string> { "# Bars 1.1 - 2.4, Repeat, Bitrot (1 held)", "1 Copy", "2 Paste 1 row (2 steps)", "3 Clear" }));
    // Every selected row held: nothing to clear or paste into.
    EXPECT_EQ (outlineMenu (fxMenu ({ 2 }).menu),
               (std::vector<std::string> { "# Bitrot (1 held)", "1 Copy", "2 Paste 1 row (2 steps) [off]", "3 Clear [off]" }));

    renderPad();
    EXPECT_EQ (outlineMenu (fxMenu ({ 1 }).menu),
               (std::vector<std::string> { "# Pitch", "-1 Rendered pad: edit it in the waveform panel [off]", "1 Copy",
                                           "2 Paste 1 row (2 steps) [off]", "3 Clear [off]" }));
}

TEST_F (TabMenus, FxRowsCopyPasteAndClearThroughTheService)
{
    paintFx (0, { 4, 5, 6, 7 }, 2);
    paintFx (1, { 4 }, 3);
    const int undos = undoCount();

    fxMenu ({ 0, 1 }, true, { 4, 8 }).onResult (FxTabMenu::copyId);
    EXPECT_EQ (undoCount(), undos) << "copying is no undo step";
    ASSERT_NE (service.getFxRowClipboard(), nullptr);
    EXPECT_EQ (service.getFxRowClipboard()->rows, (std::vector<int> { 0, 1 }));

    // With a range the copy lands at its first step; the held row keeps its steps.
    service.setHeld (keys::heldFxRows, 1, 4, true);
    fxMenu ({ 0, 1 }, true, { 64, 68 }).onResult (FxTabMenu::pasteId);
    EXPECT_EQ (lastUndo(), "Paste FX");
    EXPECT_EQ (fxRow (0)[64], 2);
    EXPECT_EQ (fxRow (0)[67], 2);
    EXPECT_EQ (fxRow (1)[64], 0);

    fxMenu ({ 0, 1 }, true, { 64, 68 }).onResult (FxTabMenu::clearId);
    EXPECT_EQ (lastUndo(), "Clear FX");
    EXPECT_EQ (fxRow (0)[64], 0);
    EXPECT_EQ (fxRow (0)[4], 2) << "outside the range";

    // Without a range the paste goes back where the copy came from.
    service.setHeld (keys::heldFxRows, 1, 4, false);
    paintFx (1, { 4 }, 0);
    fxMenu ({ 0, 1 }).onResult (FxTabMenu::pasteId);
    EXPECT_EQ (fxRow (1)[4], 3);

    const int before = undoCount();
    fxMenu ({ 0 }).onResult (0);
    fxMenu ({ 0 }).onResult (4);
    EXPECT_EQ (undoCount(), before);
}

// ---- PARAM tab ---------------------------------------------------------------------------------

TEST_F (TabMenus, ParamMenuLanesStandAloneOrInSubmenus)
{
    addNotes (2, { 16, 20 });
    EXPECT_EQ (outlineMenu (paramMenu (2, { 0 }).menu),
               (std::vector<std::string> { "# SNARE velocity", "1 Fade in", "2 Fade out", "---", "3 Louder", "4 Softer", "---",
                                           "5 Accent beat", "6 Accent 1/8", "7 Accent 1/16", "---", "8 Humanize", "9 Randomize",
                                           "---", "10 Reset (100)" }));

    EXPECT_EQ (outlineMenu (paramMenu (2, { 2, 0, 1 }, true, { 16, 32 }).menu),
               (std::vector<std::string> {
                   "# Bars 2.1 - 2.4, SNARE velocity, timing, ratchet", "> Velocity", "  1 Fade in", "  2 Fade out", "  ---",
                   "  3 Louder", "  4 Softer", "  ---", "  5 Accent beat", "  6 Accent 1/8", "  7 Accent 1/16", "  ---",
                   "  8 Humanize", "  9 Randomize", "  ---", "  10 Reset (100)", "> Timing", "  11 Quantize (on the grid)",
                   "  12 Humanize timing", "> Ratchet", "  13 Ratchet x2", "  14 Ratchet x3", "  15 Ratchet x4",
                   "  16 Remove ratchets" }));

    renderPad();
    const auto rendered = outlineMenu (paramMenu (2, { 0 }, true, { 16, 17 }).menu);
    EXPECT_EQ (rendered[1], "-1 Rendered pad: edit it in the waveform panel [off]");
    EXPECT_EQ (findEntry (rendered, "Set all"), "") << "never on a rendered pad";
    EXPECT_EQ (findEntry (rendered, "Fade in"), "1 Fade in [off]");
}

TEST_F (TabMenus, ParamMenuSetAllCopiesOneNoteToEveryNoteOfTheTrack)
{
    addNotes (2, { 1, 16, 20, 100 });
    service.setStepVelocity (2, 16, 87);
    service.setStepRatchet (2, 20, true);
    service.setStepNudge (2, 100, 9);

    struct Case
    {
        int lane, step;
        const char* entry; // empty: no "Set all"
    };
    const Case cases[] = {
        { 0, 16, "Set all velocity" },
        { 1, 16, "Set all timing" },
        { 1, 20, "" },              // a ratcheted note's timing is not copied
        { 0, 17, "" },              // no note on the step
        { 2, 20, "Set all ratchet" },
    };
    for (const auto& c : cases)
    {
        auto context = std::make_shared<ParamTabMenu> (service, 2, std::vector<int> { c.lane }, true,
                                                       std::make_pair (c.step, c.step + 1), 5u);
        const auto lines = outlineMenu (ParamTabMenu::build (context, *editor).menu);
        EXPECT_EQ (findEntry (lines, "Set all") == "1 Set all", std::string (c.entry).size() > 0) << c.lane << " " << c.step;
        if (*c.entry != 0)
        {
            EXPECT_EQ (context->items.front().text, c.entry);
        }
    }

    // Velocity 87 on every note of the track, outside the range too, in one step.
    const int undos = undoCount();
    paramMenu (2, { 0 }, true, { 16, 17 }).onResult (1);
    EXPECT_EQ (lastUndo(), "Set all velocity");
    EXPECT_EQ (undoCount(), undos + 1);
    for (const auto& e : service.getBeatSlot (pad())->events[2])
        EXPECT_EQ (e.velocity, 87) << e.step;

    // The ratchet lane from a note without ratchet removes every ratchet of the track.
    paramMenu (2, { 2 }, true, { 1, 2 }).onResult (1);
    EXPECT_EQ (lastUndo(), "Set all ratchet");
    for (const auto& e : service.getBeatSlot (pad())->events[2])
        EXPECT_FALSE (e.hasRatchet) << e.step;
}

TEST_F (TabMenus, ParamMenuTimingAndRangesWithoutNotes)
{
    addNotes (4, { 0, 2 });
    // A late note, and a ratcheted note that still carries a nudge (as a file may hold it).
    service.applyStepOperation ("Set up", buildTrackStepLists ({ 4 }, 0, 3), [] (auto& notes, auto&, int) {
        for (auto& e : notes)
        {
            e.nudge = e.step == 0 ? 7 : 5;
            e.hasRatchet = e.step == 2;
            e.ratchetCount = e.step == 2 ? 3 : 2;
        }
    }, true);
    const auto nudge = [this] (int step) {
        for (const auto& e : service.getBeatSlot (pad())->events[4])
            if (e.step == step)
                return e.nudge;
        return -1;
    };

    ASSERT_EQ (nudge (2), 5);
    for (std::uint32_t seed = 11; seed < 14; ++seed)
        paramMenu (4, { 1 }, false, none, seed).onResult (2); // Humanize timing
    EXPECT_EQ (lastUndo(), "Humanize timing");
    EXPECT_EQ (nudge (2), 5) << "the ratcheted note keeps its nudge";
    EXPECT_GE (nudge (0), 0);
    EXPECT_LE (nudge (0), 6);

    paramMenu (4, { 1 }).onResult (1); // Quantize (on the grid)
    EXPECT_EQ (lastUndo(), "Quantize (on the grid)");
    EXPECT_EQ (nudge (0), 0);
    EXPECT_EQ (nudge (2), 0) << "quantize zeroes ratcheted notes too";

    // A one-step range without a note still offers the lane, and changes nothing.
    const auto lines = outlineMenu (paramMenu (4, { 0 }, true, { 9, 10 }).menu);
    EXPECT_EQ (findEntry (lines, "Louder"), "3 Louder");
    const int undos = undoCount();
    paramMenu (4, { 0 }, true, { 9, 10 }).onResult (3);
    EXPECT_EQ (undoCount(), undos);
}

// ---- LOCK tab ----------------------------------------------------------------------------------

TEST_F (TabMenus, LockMenuHeaderPasteCaptionAndEntries)
{
    showLanes (0, { lockPan, lockVolume, lockPitch, lockDecay });
    addNotes (0, { 0, 4 });
    lock (0, lockPan, { 0, 1 }, 100);

    EXPECT_EQ (outlineTopLevel (lockMenu (0, { lockPan, lockVolume }, true, { 0, 16 }).menu),
               (std::vector<std::string> { "# Bars 1.1 - 1.4, KICK pan, volume", "1 Copy", "2 Paste [off]", "3 Clear", "---",
                                           "4 Randomize", "5 Humanize", "> Apply motion" }));

    // Pan copied over two beats; a menu on volume alone cannot take it.
    lockMenu (0, { lockPan }, true, { 0, 8 }).onResult (LockTabMenu::copyId);
    service.setHeld (keys::heldLockParams, lockVolume, 15, true);
    EXPECT_EQ (outlineMenu (lockMenu (0, { lockVolume }).menu),
               (std::vector<std::string> { "# KICK volume (1 held)", "1 Copy", "2 Paste pan (2 beats): other params [off]",
                                           "3 Clear [off]", "---", "4 Randomize [off]", "5 Humanize [off]",
                                           "> Apply motion [off]" }));
    EXPECT_EQ (findEntry (outlineMenu (lockMenu (0, { lockPan, lockVolume }).menu), "Paste pan (2 beats)"), "2 Paste pan (2 beats)");

    // One lane and one step that holds a lock: "Set all"; without the lock, none.
    EXPECT_EQ (findEntry (outlineMenu (lockMenu (0, { lockPan }, true, { 1, 2 }).menu), "Set all"), "6 Set all");
    EXPECT_EQ (findEntry (outlineMenu (lockMenu (0, { lockPan }, true, { 2, 3 }).menu), "Set all"), "");

    service.setHeld (keys::heldTracks, 0, 12, true);
    EXPECT_EQ (outlineMenu (lockMenu (0, { lockPan }).menu)[0], "# KICK pan (held)");
    service.setHeld (keys::heldTracks, 0, 12, false);

    renderPad();
    EXPECT_EQ (outlineMenu (lockMenu (0, { lockPan }, true, { 1, 2 }).menu),
               (std::vector<std::string> { "# Bars 1.1.2 - 1.1.2, KICK pan (1 held)",
                                           "-1 Rendered pad: edit it in the waveform panel [off]", "1 Copy",
                                           "2 Paste pan (2 beats): other params [off]", "3 Clear [off]", "---", "4 Randomize [off]",
                                           "5 Humanize [off]", "> Apply motion [off]" }));
}

TEST_F (TabMenus, LockMenuWritesOnlyEditableParametersAsOneStep)
{
    showLanes (3, { lockPan, lockVolume, lockPitch, lockDecay });
    addNotes (3, { 2, 40, 120 });
    lock (3, lockPan, { 2 }, 77);
    service.setBeatStartBar (pad(), 1); // the loop starts at bar 2: "Set all" still covers step 2

    auto setAll = lockMenu (3, { lockPan }, true, { 2, 3 });
    setAll.onResult (LockTabMenu::setAllId);
    EXPECT_EQ (lastUndo(), "Set all pan");
    for (int s : { 2, 40, 120 })
        EXPECT_EQ (lockAt (3, lockPan, s), 77) << s;
    EXPECT_EQ (lockAt (3, lockPan, 41), 0);

    // Two lanes, volume held: "Randomize locks" writes pan on every step of the range only.
    service.setHeld (keys::heldLockParams, lockVolume, 15, true);
    const int undos = undoCount();
    lockMenu (3, { lockPan, lockVolume }, true, { 16, 24 }, 99).onResult (LockTabMenu::randomizeId);
    EXPECT_EQ (lastUndo(), "Randomize locks");
    EXPECT_EQ (undoCount(), undos + 1);
    locks::Lane expected {};
    makeRandomizeLocksOp (lockPan, 99 + lockPan) (expected, 3, { 16, 17, 18, 19, 20, 21, 22, 23 });
    for (int s = 16; s < 24; ++s)
    {
        EXPECT_EQ (lockAt (3, lockPan, s), getStepLock (expected, 3, lockPan, s)) << s;
        EXPECT_NE (lockAt (3, lockPan, s), 0);
        EXPECT_EQ (lockAt (3, lockVolume, s), 0) << "held";
    }

    // Humanize on one lane: a step without a lock starts from the track's own value.
    service.setHeld (keys::heldLockParams, lockVolume, 15, false);
    lockMenu (3, { lockVolume }, true, { 30, 32 }, 7).onResult (LockTabMenu::humanizeId);
    EXPECT_EQ (lastUndo(), "Humanize volume");
    float base[12] {};
    base[3] = processor->getParameters().trackLockValues (3)[lockVolume];
    locks::Lane humanized {};
    makeHumanizeLocksOp (lockVolume, 0.08f, 7 + lockVolume, base) (humanized, 3, { 30, 31 });
    EXPECT_EQ (lockAt (3, lockVolume, 30), getStepLock (humanized, 3, lockVolume, 30));
    EXPECT_EQ (lockAt (3, lockVolume, 31), getStepLock (humanized, 3, lockVolume, 31));

    // Copy, paste at the range's start, clear: the service's names.
    lockMenu (3, { lockPan }, true, { 16, 20 }).onResult (LockTabMenu::copyId);
    lockMenu (3, { lockPan }, true, { 64, 68 }).onResult (LockTabMenu::pasteId);
    EXPECT_EQ (lastUndo(), "Paste locks");
    EXPECT_EQ (lockAt (3, lockPan, 64), lockAt (3, lockPan, 16));
    lockMenu (3, { lockPan }, true, { 64, 68 }).onResult (LockTabMenu::clearId);
    EXPECT_EQ (lastUndo(), "Clear locks");
    EXPECT_EQ (lockAt (3, lockPan, 64), 0);
}

TEST_F (TabMenus, LockMenuMotionsWriteOnlyEditableParameters)
{
    showLanes (3, { lockPan, lockVolume, lockPitch, lockDecay });
    service.setHeld (keys::heldLockParams, lockPitch, 15, true);
    service.setBeatStartBar (pad(), 1);

    // Volume editable, pitch held: each motion keeps its volume curves only, and one without
    // any is not offered.
    auto context = std::make_shared<LockTabMenu> (*processor, service, 3, std::vector<int> { lockVolume, lockPitch }, true,
                                                  std::pair<int, int> { 16, 32 }, 5u);
    auto model = LockTabMenu::build (context, *editor);
    const int fall = motionIndex (context->motions, "Fall", 1);
    ASSERT_GE (fall, 0);
    EXPECT_EQ (context->motions[(size_t) fall].curves.size(), 1u);
    EXPECT_EQ (context->motions[(size_t) fall].curves[0].lane, lockVolume);
    EXPECT_EQ (motionIndex (context->motions, "Rise", 1), -1);
    EXPECT_EQ (motionIndex (context->motions, "Sweep L to R", 1), -1);
    for (const auto& t : context->motions)
        for (const auto& curve : t.curves)
            EXPECT_EQ (curve.lane, lockVolume) << t.name;

    const auto lines = outlineMenu (model.menu);
    std::vector<std::string> groups;
    for (const auto& line : submenuLines (lines, "> Apply motion"))
        if (line.rfind ("  > ", 0) == 0 && line != "  > USER")
            groups.push_back (line);
    EXPECT_EQ (groups, (std::vector<std::string> { "  > Volume", "  > Fills" }));
    EXPECT_EQ (findEntry (lines, "Fall  (1 bar)"), std::to_string (100 + fall) + " Fall  (1 bar)");

    // "Fall" over the second bar, from the loop's start: volume falls, pitch stays unlocked.
    const int undos = undoCount();
    model.onResult (100 + fall);
    EXPECT_EQ (lastUndo(), "Motion: Fall");
    EXPECT_EQ (undoCount(), undos + 1);
    locks::Lane expected {};
    std::vector<int> range (16);
    std::iota (range.begin(), range.end(), 16);
    makeMotionLockOp (context->motions[(size_t) fall], 16, *processor) (expected, 3, range);
    for (int s = 0; s < 128; ++s)
    {
        EXPECT_EQ (lockAt (3, lockVolume, s), s >= 16 && s < 32 ? getStepLock (expected, 3, lockVolume, s) : 0) << s;
        EXPECT_EQ (lockAt (3, lockPitch, s), 0) << s;
    }
    EXPECT_NE (lockAt (3, lockVolume, 31), lockAt (3, lockVolume, 16));

    // Ids past the list do nothing; nothing editable offers no motion.
    model.onResult (100 + (int) context->motions.size());
    EXPECT_EQ (undoCount(), undos + 1);
    service.setHeld (keys::heldLockParams, lockVolume, 15, true);
    EXPECT_EQ (outlineTopLevel (lockMenu (3, { lockVolume, lockPitch }).menu).back(), "> Apply motion [off]");
}

// ---- Right-clicks in the lanes and on the overview's range ----------------------------------

struct TabMenuGestures : TabMenus
{
    std::vector<MenuModel> shown; // what the gestures opened, in order

    TabMenuGestures()
    {
        editor->presentMenu = [this] (MenuModel& model) { shown.push_back (model); };
    }

    static void rightClick (juce::Component& c, juce::Point<float> at)
    {
        c.mouseDown (pointerEvent (c, at, at, rightButton));
        c.mouseUp (pointerEvent (c, at, at, rightButton));
    }

    // The overview's right-click over the selected range: the range is within one bar, so its
    // middle lies inside that bar's thumbnail.
    void rightClickOverviewRange (int start, int end)
    {
        auto& overview = editor->overview;
        const auto bar = overview.getThumbnail (start / 16).getBounds().toFloat();
        const float across = ((float) (start + end) / 2.0f - (float) (start / 16 * 16)) / 16.0f;
        rightClick (overview, { bar.getX() + bar.getWidth() * across, bar.getCentreY() });
    }

    std::vector<std::string> lastShown() const
    {
        return shown.empty() ? std::vector<std::string>() : outlineMenu (shown.back().menu);
    }
};

TEST_F (TabMenuGestures, LockLanesOpenTheLockMenuOverTheShownTrackAndSelectedLanes)
{
    showLanes (3, { lockPan, lockVolume, lockPitch, lockDecay });
    showLanes (0, { lockPan, lockVolume, lockPitch, lockDecay });
    processor->setSelectedInstrumentTrack (3);
    editor->selectTab (2);
    editor->timerCallback();
    auto& lanes = editor->lockLanes;
    ASSERT_EQ (lanes.track, 3);

    // A right-click on a lane's name selects it alone and opens the menu on it.
    const auto name = [&] (int param) { return juce::Point<float> (27.0f, lanes.laneBounds (param).getCentreY()); };
    rightClick (lanes, name (lockVolume));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (lastShown()[0], "# CLAP volume");
    EXPECT_TRUE (editor->isRegionMode());

    // Ctrl adds pan; a right-click on a step of a selected lane inside the range opens the menu
    // over both lanes and the range, and its choice writes track 3 only.
    pointerGesture (lanes, { name (lockPan) }, ctrlLeftButton);
    editor->overview.setSelectedStepRange (4, 8);
    rightClick (lanes, lanes.cellBounds (lockPan, 5).getCentre());
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (lastShown()[0], "# Bars 1.2 - 1.2, CLAP pan, volume");
    shown.back().onResult (LockTabMenu::randomizeId);
    EXPECT_EQ (lastUndo(), "Randomize locks");
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ (lockAt (3, lockPan, s) != 0, s >= 4 && s < 8) << s;
        EXPECT_EQ (lockAt (3, lockVolume, s) != 0, s >= 4 && s < 8) << s;
        EXPECT_EQ (lockAt (0, lockPan, s), 0) << s;
    }

    // Outside the range, or on a lane that is not selected, nothing opens.
    rightClick (lanes, lanes.cellBounds (lockPan, 9).getCentre());
    rightClick (lanes, lanes.cellBounds (lockPitch, 5).getCentre());
    EXPECT_EQ (shown.size(), 2u);

    // The overview's range opens the LOCK menu while the lock lanes show.
    rightClickOverviewRange (4, 8);
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (lastShown()[0], "# Bars 1.2 - 1.2, CLAP pan, volume");
    shown.back().onResult (LockTabMenu::clearId);
    EXPECT_EQ (lastUndo(), "Clear locks");
    EXPECT_EQ (lockAt (3, lockPan, 5), 0);
}

TEST_F (TabMenuGestures, ParameterLanesOpenTheParameterMenuOverTheShownTrack)
{
    addNotes (5, { 0, 2, 20 });
    addNotes (0, { 2 });
    processor->setSelectedInstrumentTrack (5);
    editor->selectTab (1);
    editor->timerCallback();
    auto& lanes = editor->paramLanes;
    ASSERT_EQ (lanes.track, 5);

    // The ratchet lane's name: that lane alone, its four entries in the main menu.
    rightClick (lanes, { 40.0f, lanes.cellBounds (2, 0).getCentreY() });
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (lastShown(), (std::vector<std::string> { "# O HAT ratchet", "1 Ratchet x2", "2 Ratchet x3", "3 Ratchet x4",
                                                        "4 Remove ratchets" }));
    EXPECT_EQ (lanes.getSelectedRows(), std::vector<int> { 2 });

    // A step of the selected lane inside the range: the range's notes of track 5 only.
    editor->overview.setSelectedStepRange (0, 4);
    rightClick (lanes, lanes.cellBounds (2, 1).getCentre());
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (lastShown()[0], "# Bars 1.1 - 1.1, O HAT ratchet");
    shown.back().onResult (3);
    EXPECT_EQ (lastUndo(), "Ratchet x4");
    for (const auto& note : service.getBeatSlot (pad())->events[5])
        EXPECT_EQ (note.hasRatchet, note.step < 4) << note.step;
    EXPECT_FALSE (service.getBeatSlot (pad())->events[0][0].hasRatchet);

    // The overview's range opens the same menu while the parameter lanes show.
    rightClickOverviewRange (0, 4);
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (lastShown()[0], "# Bars 1.1 - 1.1, O HAT ratchet");
}

TEST_F (TabMenuGestures, FxRowsOpenTheFxMenuOverTheSelectedRows)
{
    paintFx (0, { 1, 2 }, 1);
    paintFx (2, { 1, 2, 40 }, 2);
    editor->selectTab (3);
    editor->timerCallback();
    auto& lane = editor->fxLane;
    const auto header = [&] (int row) { return juce::Point<float> (50.0f, lane.rowTop (row) + lane.rowHeight() / 2.0f); };

    // Region mode selects every row; a plain click on a header keeps that row alone.
    editor->setRegionMode (true);
    rightClick (lane, header (1));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (lastShown()[0], "# All FX rows");
    pointerGesture (lane, { header (2) });
    rightClick (lane, header (2));
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (lastShown()[0], "# Bitrot");

    // Over a range: a step inside it opens the menu, one outside does not; Clear empties the
    // selected row's range only.
    editor->overview.setSelectedStepRange (0, 8);
    rightClick (lane, lane.cellBounds (2, 12).getCentre());
    EXPECT_EQ (shown.size(), 2u);
    rightClick (lane, lane.cellBounds (2, 2).getCentre());
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (lastShown()[0], "# Bars 1.1 - 1.2, Bitrot");
    shown.back().onResult (FxTabMenu::clearId);
    EXPECT_EQ (lastUndo(), "Clear FX");
    EXPECT_EQ (fxRow (2)[2], 0);
    EXPECT_EQ (fxRow (2)[40], 2);
    EXPECT_EQ (fxRow (0)[2], 1);

    rightClickOverviewRange (0, 8);
    ASSERT_EQ (shown.size(), 4u);
    EXPECT_EQ (lastShown()[0], "# Bars 1.1 - 1.2, Bitrot");
}

TEST_F (TabMenuGestures, NoMenuWithoutASelectedLaneOrRow)
{
    editor->selectTab (2);
    editor->timerCallback();
    editor->showLocksMenu();
    EXPECT_FALSE (editor->_buildLocksMenu().has_value());
    editor->selectTab (1);
    editor->paramLanes.laneSelected = {};
    editor->_showParamSelectionMenu();
    editor->selectTab (3);
    editor->fxLane.rowSelected = {};
    editor->showFxRowsMenu();
    EXPECT_TRUE (shown.empty());
}
} // namespace
