// The STEP tab's selection menu: its entries over the editor's states, and what each entry does
// to the project through the service, one named undo step per choice.

#include "MenuRig.h"

#include "model/ProjectTree.h"
#include "ui/beats/SelectionMenu.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using namespace grovik;
using namespace brindlex::test;

// The rig is a separate base and not itself a gtest fixture, which lets StatesTable build a new
// one for each case as a plain local variable.
struct SelectionMenuTest : ::testing::Test, MenuRig
{
};

// Compares the menu as text: "#" marks the header, a number is the entry's id, ">" opens a
// submenu, two spaces are one level of nesting and "[off]" means disabled.
TEST_F (SelectionMenuTest, EntriesIdsAndSubmenusInOrder)
{
    addNotes (0, { 0, 4 });
    // Selected in the order 2, 0, yet the header has to name the tracks in track order.
    selectTracks ({ 2, 0 });
    service.setHeld (keys::heldTracks, 2, 12, true);

    auto lines = outline();
    // Must be found before the erase below, since stepping past an end iterator would be
    // undefined.
    const auto locks = std::find (lines.begin(), lines.end(), "> Locks");
    ASSERT_NE (locks, lines.end());
    lines.erase (locks + 1, lines.end()); // the Locks submenu has its own test

    // Both paste entries are off because nothing has been copied. Clear stays on although SNARE is
    // held, as KICK can still be cleared. Ids 1 to 30 run on through the four submenus from Steps
    // to Ratchet, and 3006 stands between 3001 and 3002, so position and id do not go together.
    const std::vector<std::string> expected {
        "# KICK, SNARE (1 held)",
        "3000 Copy",
        "3001 Paste [off]",
        "3006 Paste to all pads [off]",
        "3002 Clear",
        "---",
        "> Vary",
        "  3003 Subtle",
        "  3004 Medium",
        "  3005 Strong",
        "---",
        "> Steps",
        "  1 Fill every step",
        "  2 Fill every 2nd step",
        "  3 Fill every beat",
        "  ---",
        "  4 Shift left",
        "  5 Shift right",
        "  6 Reverse",
        "  ---",
        "  7 2x (twice as fast)",
        "  8 1/2x (half as fast)",
        "  ---",
        "  9 Fill with 1/8T (triplets)",
        "  10 Fill with 5/8 swing",
        "  11 Fill off-beats",
        "  ---",
        "  12 Euclid 3/8 (tresillo)",
        "  13 Euclid 5/8 (cinquillo)",
        "  14 Euclid 5/16",
        "  15 Euclid 7/16",
        "> Velocity",
        "  16 Fade in",
        "  17 Fade out",
        "  ---",
        "  18 Louder",
        "  19 Softer",
        "  20 Accent beat",
        "  21 Accent 1/8",
        "  22 Accent 1/16",
        "  ---",
        "  23 Humanize",
        "  24 Randomize",
        "> Timing",
        "  25 Quantize (offsets to 0)",
        "  26 Humanize timing",
        "> Ratchet",
        "  27 Ratchet x2",
        "  28 Ratchet x3",
        "  29 Ratchet x4",
        "  30 Remove ratchets",
        "> Locks",
    };
    EXPECT_EQ (lines, expected);
}

// Header, paste caption and what is enabled, over the states the editor can be in.
TEST_F (SelectionMenuTest, StatesTable)
{
    // One editor state: setUp brings a new rig into it, and topLevel is the resulting menu without
    // the submenus' contents.
    struct Case
    {
        const char* what;
        std::function<void (MenuRig&)> setUp;
        std::vector<std::string> topLevel;
    };
    // Copies steps of KICK from start up to, but not including, end. The inner lambda captures
    // both by value because it runs after copyKick has returned.
    const auto copyKick = [] (int start, int end) {
        return [=] (MenuRig& t) {
            t.selectTracks ({ 0 });
            t.service.copySteps ({ 0 }, start, end);
        };
    };
    const Case cases[] = {
        { "a bar of KICK copied, a bar's range selected",
          [&] (MenuRig& t) {
              // 16 steps are a whole number of beats, so the caption counts 16 / 4 = 4 beats.
              copyKick (0, 16) (t);
              // The header counts bars and beats from 1: step 16 opens bar 2, and step 31, the
              // last before the exclusive end, lies in its fourth beat, hence 2.1 - 2.4.
              t.setRange (16, 32);
          },
          { "# Bars 2.1 - 2.4, KICK", "3000 Copy", "3001 Paste KICK (4 beats)", "3006 Paste to all pads", "3002 Clear", "---",
            "> Vary", "---", "> Steps", "> Velocity", "> Timing", "> Ratchet", "> Locks" } },
        { "the whole pattern of every track copied",
          [] (MenuRig& t) {
              t.selectTracks ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
              // All 12 tracks over all 128 steps: the paste caption then names no length.
              t.service.copySteps ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 0, 128);
          },
          { "# All tracks", "3000 Copy", "3001 Paste All tracks", "3006 Paste to all pads", "3002 Clear", "---", "> Vary", "---",
            "> Steps", "> Velocity", "> Timing", "> Ratchet", "> Locks" } },
        { "three steps copied; five tracks over one step",
          [&] (MenuRig& t) {
              // 5 - 2 = 3 steps do not fill a beat, so the caption falls back to counting steps.
              copyKick (2, 5) (t);
              t.selectTracks ({ 0, 1, 2, 3, 4 });
              // A range of a single step needs the finer bar.beat.step form, with the same
              // position at both ends. Five tracks are given as a number instead of by name.
              t.setRange (0, 1);
          },
          { "# Bars 1.1.1 - 1.1.1, 5 tracks", "3000 Copy", "3001 Paste KICK (3 steps)", "3006 Paste to all pads", "3002 Clear",
            "---", "> Vary", "---", "> Steps", "> Velocity", "> Timing", "> Ratchet", "> Locks" } },
        { "one beat copied; a rendered pad",
          [&] (MenuRig& t) {
              copyKick (4, 8) (t);
              // On a rendered pad whatever would edit the pad itself is off, while Copy and Paste
              // to all pads stay on. The added line with id -1 tells the user why.
              t.renderPad();
          },
          { "# KICK", "-1 Rendered pad: edit it in the waveform panel [off]", "3000 Copy", "3001 Paste KICK (1 beat) [off]",
            "3006 Paste to all pads", "3002 Clear [off]", "---", "> Vary [off]", "---", "> Steps [off]", "> Velocity [off]",
            "> Timing [off]", "> Ratchet [off]", "> Locks [off]" } },
        { "every target track held",
          [] (MenuRig& t) {
              t.selectTracks ({ 3 });
              // With its only target track held, Clear has nothing left to act on and turns off,
              // while Vary and the submenus stay on.
              t.service.setHeld (keys::heldTracks, 3, 12, true);
          },
          { "# CLAP (1 held)", "3000 Copy", "3001 Paste [off]", "3006 Paste to all pads [off]", "3002 Clear [off]", "---",
            "> Vary", "---", "> Steps", "> Velocity", "> Timing", "> Ratchet", "> Locks" } },
        { "no track flagged: the service's selection is every track",
          [] (MenuRig& t) { t.selectTracks ({}); },
          { "# All tracks", "3000 Copy", "3001 Paste [off]", "3006 Paste to all pads [off]", "3002 Clear", "---", "> Vary", "---",
            "> Steps", "> Velocity", "> Timing", "> Ratchet", "> Locks" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MenuRig rig; // a fresh project per case
        // Gives the pad a note, since Vary would be off on an empty pad and the expected lists
        // have it on.
        rig.addNotes (5, { 9 });
        // Runs after the note is added, so a case that renders the pad or copies steps works on a
        // pad that is not empty.
        c.setUp (rig);
        EXPECT_EQ (rig.topLevel(), c.topLevel);
    }

    // On an empty pad, Vary and its entries are off.
    MenuRig empty;
    // This rig gets no notes, in contrast to the cases above.
    empty.selectTracks ({ 0 });
    const auto lines = empty.outline();
    EXPECT_EQ (findEntry (lines, "Vary"), "> Vary [off]");
    EXPECT_EQ (findEntry (lines, "Strong"), "3005 Strong [off]");
    EXPECT_EQ (findEntry (lines, "Steps"), "> Steps");
}

TEST_F (SelectionMenuTest, LocksSubmenuOffersTheUnionOfTheTargetTracksLanes)
{
    // The lanes are assigned in a different order from the menu's: KICK has pan before volume and
    // SNARE has send 1 before reso. The expected list can therefore only come from a fixed
    // parameter order.
    for (auto [track, lanes] : { std::pair<int, LockSlots> { 0, { lockPan, lockVolume, lockPitch, lockAttack } },
                                 std::pair<int, LockSlots> { 2, { lockVolume, lockSend1, lockReso, lockCrush } } })
        for (int lane = 0; lane < 4; ++lane)
            service.setLockLane (track, lane, lanes[(size_t) lane]);
    // Checks that a lane assignment was really stored before the menu is judged by it.
    ASSERT_EQ (service.getLockSlots()[2][1], lockSend1);
    selectTracks ({ 0, 2 });

    auto lines = outline();
    const auto locks = std::find (lines.begin(), lines.end(), "> Locks");
    ASSERT_NE (locks, lines.end());
    // Drops everything before the Locks title. The iterators into lines are invalid after this, so
    // the next search starts afresh.
    lines.erase (lines.begin(), locks);
    // The motions have their own test.
    const auto motions = std::find (lines.begin(), lines.end(), "  > Apply motion");
    ASSERT_NE (motions, lines.end());
    // Removes the lines inside the motions submenu but keeps its title, whose place among the lock
    // entries is part of the check.
    lines.erase (motions + 1, motions + 1 + (long) submenuLines (lines, "  > Apply motion").size());
    // Volume is shown by both tracks but listed once, which leaves 4 + 4 - 1 = 7 parameters. Three
    // groups of seven take ids 1000 to 1020, and Clear all locks follows as 1021.
    const std::vector<std::string> expected {
        "> Locks",
        "  > Apply motion",
        "  ---",
        "  > Randomize",
        "    1000 Randomize volume",
        "    1001 Randomize pan",
        "    1002 Randomize pitch",
        "    1003 Randomize attack",
        "    1004 Randomize reso",
        "    1005 Randomize crush",
        "    1006 Randomize send 1",
        "  > Humanize",
        "    1007 Humanize volume",
        "    1008 Humanize pan",
        "    1009 Humanize pitch",
        "    1010 Humanize attack",
        "    1011 Humanize reso",
        "    1012 Humanize crush",
        "    1013 Humanize send 1",
        "  > Clear",
        "    1014 Clear volume",
        "    1015 Clear pan",
        "    1016 Clear pitch",
        "    1017 Clear attack",
        "    1018 Clear reso",
        "    1019 Clear crush",
        "    1020 Clear send 1",
        "  ---",
        "  1021 Clear all locks",
    };
    EXPECT_EQ (lines, expected);

    // One target track: only its own lanes (volume, reso, crush, send 1 in the fixed order).
    selectTracks ({ 2 });
    const auto one = outline();
    // Ids are positions in the current list, not fixed per parameter: with SNARE alone send 1 is
    // the fourth lane, so its id drops from 1006 to 1003.
    EXPECT_EQ (findEntry (one, "Randomize send 1"), "1003 Randomize send 1");
    EXPECT_EQ (findEntry (one, "Randomize pan"), "");
    // Four lanes in three groups use 1000 to 1011, which puts this entry at 1012.
    EXPECT_EQ (findEntry (one, "Clear all locks"), "1012 Clear all locks");
}

TEST_F (SelectionMenuTest, ShiftOverARangeIsOneUndoStepOfTheCapturedSelection)
{
    // Steps 16, 20 and 31 lie inside the range set below; 40 lies outside it and must not move.
    addNotes (0, { 16, 20, 31, 40 });
    addNotes (2, { 18 });
    addNotes (4, { 20 });
    selectTracks ({ 0, 2 });
    setRange (16, 32);
    // A copy and not a pointer, so it still holds the old notes after the edit.
    const auto before = *service.getBeatSlot (pad());
    const int undos = undoCount();

    // The model takes the tracks and the range at this moment, which is what the later change of
    // selection puts to the test.
    auto model = editor->_buildSelectionMenu();
    // The selection moves while the menu is open: the choice still acts on what it opened on.
    selectTracks ({ 4 });
    editor->overview.setSelectedStepRange (0, 16);

    model.onResult (5); // Shift right
    // Inside 16 to 31 each note moves one step on, and the one on 31 wraps round to 16 instead of
    // leaving the range: 16, 20, 31 become 17, 21, 16.
    EXPECT_EQ (steps (0), (std::vector<int> { 16, 17, 21, 40 }));
    EXPECT_EQ (steps (2), (std::vector<int> { 19 }));
    EXPECT_EQ (steps (4), (std::vector<int> { 20 }));
    EXPECT_EQ (lastUndo(), "Region: Shift right");
    // Two tracks changed, but the choice is still one entry in the undo list.
    EXPECT_EQ (undoCount(), undos + 1);

    service.getUndoManager().undo();
    EXPECT_EQ (service.getBeatSlot (pad())->events, before.events);
}

TEST_F (SelectionMenuTest, FillsStoreOnlyWhatChangesAndTheWholePatternWithoutARange)
{
    // Step 5 is not on a beat, so it shows whether the fill keeps notes that it does not place
    // itself.
    addNotes (1, { 5 });
    selectTracks ({ 1 });
    const int undos = undoCount();

    auto model = editor->_buildSelectionMenu();
    model.onResult (3); // Fill every beat, over steps 0..127 without a range
    // The expected list is the old note plus 128 / 4 = 32 beats. It needs sorting because the
    // comparison is made in step order.
    std::vector<int> beats { 5 };
    for (int s = 0; s < 128; s += 4)
        beats.push_back (s);
    std::sort (beats.begin(), beats.end());
    EXPECT_EQ (steps (1), beats);
    EXPECT_EQ (lastUndo(), "Region: Fill every beat");
    EXPECT_EQ (undoCount(), undos + 1);

    editor->_buildSelectionMenu().onResult (3);
    EXPECT_EQ (undoCount(), undos + 1) << "a second fill changes nothing and adds no undo step";

    editor->_buildSelectionMenu().onResult (11); // Fill off-beats
    EXPECT_EQ (lastUndo(), "Region: Fill off-beats");
    // 32 new notes means one off-beat per beat, none of them on a step that was already filled: 33
    // + 32 = 65.
    EXPECT_EQ (steps (1).size(), beats.size() + 32);
}

TEST_F (SelectionMenuTest, ClipboardEntriesGoThroughTheServiceWithItsUndoNames)
{
    addNotes (0, { 0, 3 });
    addNotes (2, { 1 });
    selectTracks ({ 0, 2 });
    // Holds SNARE so that copying and pasting can be told apart: a held track can be copied from
    // but not pasted to.
    service.setHeld (keys::heldTracks, 2, 12, true);
    setRange (0, 4);
    const int undos = undoCount();

    editor->_buildSelectionMenu().onResult (SelectionMenu::copyId);
    EXPECT_EQ (undoCount(), undos) << "copying is no undo step";
    // Must be an assertion, as the next line dereferences the clipboard.
    ASSERT_NE (service.getStepClipboard(), nullptr);
    // The held track is in the clipboard too.
    EXPECT_EQ (service.getStepClipboard()->tracks, (std::vector<int> { 0, 2 }));

    // Pasted at the first step of the selected range; the held track is left alone.
    selectTracks ({ 0, 2 });
    setRange (32, 36);
    editor->_buildSelectionMenu().onResult (SelectionMenu::pasteId);
    EXPECT_EQ (lastUndo(), "Paste");
    // The copied steps keep their distance from the start of the copied range: 0 and 3 land on 32
    // + 0 and 32 + 3.
    EXPECT_EQ (steps (0), (std::vector<int> { 0, 3, 32, 35 }));
    // Without the hold, step 33 would be here as well.
    EXPECT_EQ (steps (2), (std::vector<int> { 1 }));

    editor->_buildSelectionMenu().onResult (SelectionMenu::clearId);
    EXPECT_EQ (lastUndo(), "Clear");
    // Clear works on the range 32 to 35 only, so the original notes at 0 and 3 survive.
    EXPECT_EQ (steps (0), (std::vector<int> { 0, 3 }));

    editor->_buildSelectionMenu().onResult (SelectionMenu::pasteToAllPadsId);
    EXPECT_EQ (lastUndo(), "Paste to all pads");
    EXPECT_EQ (service.getBeatSlot (7)->events[0].size(), 2u);
    // Other pads receive the steps at the selected range's start as well, not at step 0.
    EXPECT_EQ (service.getBeatSlot (7)->events[0][0].step, 32);

    // Without a range the paste goes back where the steps were copied from.
    service.getUndoManager().undo();
    // Empties KICK directly through the service, so the notes found at the end can only come from
    // the paste.
    service.clearSteps ({ 0 }, 0, 128);
    // Selecting the track again also has to leave no step range, or the paste would land at step
    // 32 once more.
    selectTracks ({ 0 });
    editor->_buildSelectionMenu().onResult (SelectionMenu::pasteId);
    EXPECT_EQ (steps (0), (std::vector<int> { 0, 3 }));
}

TEST_F (SelectionMenuTest, VaryChangesTheSelectedTracksAsOneStep)
{
    // Vary draws random changes, so a set seed makes the run repeatable.
    processor->seedAlgorithms (3);
    addNotes (0, { 0, 4, 8, 12, 16, 20, 24, 28 });
    addNotes (3, { 4, 12 });
    selectTracks ({ 0 });
    setRange (0, 32);
    const auto clap = steps (3);
    const int undos = undoCount();

    auto model = editor->_buildSelectionMenu();
    // A variation may happen to change nothing and then adds no undo step. The loop therefore
    // starts at the strongest and tries weaker ones until one has an effect, which also means that
    // at most one is recorded.
    for (int id = SelectionMenu::strongId; id >= SelectionMenu::subtleId && undoCount() == undos; --id)
        model.onResult (id);
    ASSERT_EQ (undoCount(), undos + 1);
    EXPECT_EQ (lastUndo(), "Vary");
    // CLAP has notes inside the range but is not selected, so they must stay where they are.
    EXPECT_EQ (steps (3), clap);
}

TEST_F (SelectionMenuTest, LockEntriesReachOnlyTheLanesEachTrackShows)
{
    // Only track 0 shows pan, while both tracks show volume; the checks below rest on that
    // difference.
    for (auto [track, lanes] : { std::pair<int, LockSlots> { 0, { lockPan, lockVolume, lockPitch, lockAttack } },
                                 std::pair<int, LockSlots> { 2, { lockVolume, lockSend1, lockReso, lockCrush } } })
        for (int lane = 0; lane < 4; ++lane)
            service.setLockLane (track, lane, lanes[(size_t) lane]);
    selectTracks ({ 0, 2 });
    setRange (16, 20);

    std::shared_ptr<SelectionMenu> context;
    auto model = openWithSeed (4242, &context);
    // Lock ids depend on which lanes the target tracks show, so the id is looked up by its text. A
    // text that is not found gives 0, which the menu treats as a dismissal, and the undo name
    // checks would then fail.
    const auto idOf = [&] (const juce::String& text) {
        for (size_t i = 0; i < context->lockItems.size(); ++i)
            if (context->lockItems[i].text == text)
                return SelectionMenu::lockIdBase + (int) i;
        return 0;
    };

    model.onResult (idOf ("Randomize pan"));
    EXPECT_EQ (lastUndo(), "Region: Randomize pan");
    auto lane = service.getStepLocks (pad());
    for (int s = 0; s < 128; ++s)
    {
        const bool inRange = s >= 16 && s < 20;
        // A stored value of 0 means that the step has no lock, so non-zero must hold for exactly
        // the steps 16 to 19.
        EXPECT_EQ (getStepLock (lane, 0, lockPan, s) != 0, inRange) << s;
        EXPECT_EQ (getStepLock (lane, 2, lockPan, s), 0) << "track 2 does not show pan";
    }
    // Runs the same operation by hand on an empty lane with the seed given to openWithSeed, so the
    // comparison is exact and not merely a check that some value was written.
    locks::Lane expected {};
    makeRandomizeLocksOp (lockPan, 4242) (expected, 0, { 16, 17, 18, 19 });
    for (int s = 16; s < 20; ++s)
        EXPECT_EQ (getStepLock (lane, 0, lockPan, s), getStepLock (expected, 0, lockPan, s)) << "the menu's seed";

    // Humanize starts from each track's own sound where no lock stands.
    model.onResult (idOf ("Humanize volume"));
    EXPECT_EQ (lastUndo(), "Region: Humanize volume");
    lane = service.getStepLocks (pad());
    // One starting volume per track, read from the processor's parameters, since no volume locks
    // exist yet for the operation to start from.
    float base[12] {};
    for (int t = 0; t < 12; ++t)
        base[t] = processor->getParameters().trackLockValues (t)[lockVolume];
    // Starts from an empty lane with seed 4242 again: an entry chosen later from the same open
    // menu uses the opening's seed from the beginning.
    locks::Lane humanized {};
    for (int t : { 0, 2 })
        makeHumanizeLocksOp (lockVolume, 0.08f, 4242, base) (humanized, t, { 16, 17, 18, 19 });
    for (int t : { 0, 2 })
        for (int s = 16; s < 20; ++s)
            EXPECT_EQ (getStepLock (lane, t, lockVolume, s), getStepLock (humanized, t, lockVolume, s)) << t << " " << s;

    model.onResult (idOf ("Clear all locks"));
    EXPECT_EQ (lastUndo(), "Region: Clear all locks");
    // Every lock this test wrote lies in steps 16 to 19 of the two selected tracks, so clearing
    // that area must leave the pad's whole lane empty.
    EXPECT_EQ (service.getStepLocks (pad()), locks::Lane {});
}

TEST_F (SelectionMenuTest, RandomisingEntriesRepeatForOneOpeningsSeed)
{
    addNotes (0, { 0, 1, 2, 3, 4, 5, 6, 7 });
    addNotes (6, { 0, 2, 4, 6 });
    selectTracks ({ 0, 6 });
    const auto before = *service.getBeatSlot (pad());

    // Opening with a given seed fixes the random draws, so the result can be computed separately
    // below.
    openWithSeed (77).onResult (24); // Velocity > Randomize
    EXPECT_EQ (lastUndo(), "Region: Randomize");
    const auto first = service.getBeatSlot (pad())->events;
    for (int t : { 0, 6 })
    {
        auto notes = before.events[(size_t) t];
        // No range is selected, so the operation covers all 128 steps, though only steps with
        // notes have a velocity to change.
        std::vector<int> all (128);
        std::iota (all.begin(), all.end(), 0);
        makeRandomizeVelocityOp (40, 120, 77) (notes, all, t);
        EXPECT_EQ (first[(size_t) t], notes) << "track " << t << " draws from seed + track";
    }

    // Going back to the original notes first means that both runs start from the same data and
    // only the seed decides the outcome.
    service.getUndoManager().undo();
    openWithSeed (77).onResult (24);
    EXPECT_EQ (service.getBeatSlot (pad())->events, first);
}

TEST_F (SelectionMenuTest, DismissalsUnknownIdsAndAClosedEditorChangeNothing)
{
    addNotes (0, { 0, 5 });
    selectTracks ({ 0 });
    const auto before = *service.getBeatSlot (pad());
    const int undos = undoCount();

    std::shared_ptr<SelectionMenu> context;
    auto model = openWithSeed (1, &context);
    // The ids of these items run from 1 to 30, which makes 31 in the list below the first unknown
    // one.
    ASSERT_EQ (context->items.size(), 30u);
    // Values at the edges of each id block: 0 and -1 for no choice, the first id after the last
    // lock and the last motion, the ends of those blocks, and 3007 just after the highest command.
    for (int id : { 0, -1, 31, 999, SelectionMenu::lockIdBase + (int) context->lockItems.size(), 1999,
                    SelectionMenu::motionIdBase + (int) context->motions->templates.size(), 2999, 3007, 5000 })
        model.onResult (id);
    EXPECT_EQ (undoCount(), undos);
    EXPECT_EQ (service.getBeatSlot (pad())->events, before.events);

    // The model outlives its editor here, as it would if the editor closed while the menu was
    // still open; the late choice must not reach for the destroyed object.
    editor.reset();
    model.onResult (1); // Fill every step, after the editor closed
    EXPECT_EQ (service.getBeatSlot (pad())->events, before.events);
}

TEST_F (SelectionMenuTest, ARenderedPadIsNeverEdited)
{
    addNotes (0, { 0 });
    selectTracks ({ 0 });
    renderPad();
    // Counted after rendering, so only the menu choices could raise it.
    const int undos = undoCount();
    auto model = editor->_buildSelectionMenu();
    // One id each from Steps, Velocity, Ratchet, Clear and the locks. Calling onResult directly
    // passes by the disabled entries, so the handler itself has to refuse the edit.
    for (int id : { 1, 16, 27, 3002, 1000 })
        model.onResult (id);
    EXPECT_EQ (undoCount(), undos);
    EXPECT_EQ (steps (0), (std::vector<int> { 0 }));
}

TEST_F (SelectionMenuTest, MotionsWriteTheShownLanesFromTheLoopStartAsOneStep)
{
    showLanes (0, { lockPan, lockVolume, lockPitch, lockAttack });
    showLanes (2, { lockVolume, lockSend1, lockReso, lockCrush });
    addNotes (0, { 32 });
    selectTracks ({ 0, 2 });
    // Bars count from 0, so the loop starts at step 16, and the range set next covers the bar
    // after that, steps 32 to 47.
    service.setBeatStartBar (pad(), 1);
    setRange (32, 48);

    std::shared_ptr<SelectionMenu> context;
    auto model = openWithSeed (3, &context);
    // Refers into the context, which the shared pointer keeps alive to the end of the test.
    const auto& list = context->motions->templates;
    const int sweep = motionIndex (list, "Sweep L to R", 4);
    const int crush = motionIndex (list, "Crush build", 4);
    // Both indices are used as list positions and ids below, so a motion that is not found must
    // stop the test here.
    ASSERT_GE (sweep, 0);
    ASSERT_GE (crush, 0);

    // One submenu per group; a motion is offered when a target track shows one of its
    // parameters (pan on KICK, crush on SNARE); the range's length puts its own motions first.
    const auto lines = outlineMenu (model.menu);
    const auto motions = submenuLines (lines, "  > Apply motion");
    EXPECT_EQ (motions.front(), "    > Pan");
    // A motion's id is 2000 plus its index in the template list, whatever place the submenu gives
    // it.
    EXPECT_EQ (findEntry (motions, "Sweep L to R  (4 bars)"), std::to_string (2000 + sweep) + " Sweep L to R  (4 bars)");
    EXPECT_EQ (findEntry (motions, "Crush build  (4 bars)"), std::to_string (2000 + crush) + " Crush build  (4 bars)");
    EXPECT_NE (findEntry (motions, "Wobble 8ths  (1 bar)").find ("[off]"), std::string::npos) << "nobody shows filter";
    // The range is one bar long, so the one-bar sweep leads the Pan group.
    EXPECT_EQ (submenuLines (motions, "    > Pan").front(), "      " + std::to_string (2000 + motionIndex (list, "Sweep L to R", 1))
                                                                 + " Sweep L to R  (1 bar)");
    // 64 steps are four bars, which brings the four-bar sweep to the front. Only menus opened from
    // now on see this range; model still holds steps 32 to 47.
    setRange (0, 64);
    EXPECT_EQ (submenuLines (submenuLines (outline(), "  > Apply motion"), "    > Pan").front(),
               "      " + std::to_string (2000 + sweep) + " Sweep L to R  (4 bars)");

    // The four-bar sweep over bar 3 of a loop that starts at bar 2 plays its second bar there;
    // SNARE shows no pan and keeps its locks.
    const int undos = undoCount();
    // Chosen from the first menu, so it writes to the old range although the editor now shows
    // another one.
    model.onResult (2000 + sweep);
    EXPECT_EQ (lastUndo(), "Region: motion Sweep L to R");
    EXPECT_EQ (undoCount(), undos + 1);
    locks::Lane expected {};
    std::vector<int> range (16);
    std::iota (range.begin(), range.end(), 32);
    // The 16 is the loop's first step, from which the motion counts: step 32 is 16 steps in, the
    // start of its second bar.
    makeMotionLockOp (list[(size_t) sweep], 16, *processor) (expected, 0, range);
    // Makes sure that the sweep really moves within the bar, as a constant value would make the
    // comparison below say little.
    EXPECT_NE (getStepLock (expected, 0, lockPan, 32), getStepLock (expected, 0, lockPan, 47));
    for (int s = 0; s < 128; ++s)
    {
        EXPECT_EQ (lockAt (0, lockPan, s), s >= 32 && s < 48 ? getStepLock (expected, 0, lockPan, s) : 0) << s;
        EXPECT_EQ (lockAt (2, lockPan, s), 0) << s;
    }

    // Crush reaches SNARE only.
    model.onResult (2000 + crush);
    EXPECT_EQ (lastUndo(), "Region: motion Crush build");
    // Step 40 lies in the middle of the range that the menu was opened on.
    EXPECT_NE (lockAt (2, lockCrush, 40), 0);
    EXPECT_EQ (lockAt (0, lockCrush, 40), 0);

    // A rendered pad offers no motion and takes none.
    renderPad();
    EXPECT_EQ (findEntry (outline(), "Apply motion"), "> Apply motion [off]");
    openWithSeed (3).onResult (2000 + sweep);
    // The two steps are the pan sweep and the crush motion; the choice on the rendered pad adds
    // none.
    EXPECT_EQ (undoCount(), undos + 2);
}
} // namespace
