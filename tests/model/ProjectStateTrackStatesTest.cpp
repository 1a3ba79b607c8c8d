/*
 * These tests drive one project state service through edits of track selection, mute, solo, held
 * lanes, swing, pad names, prompt levels and mutate settings. Each test makes an edit, reads the
 * state back through the service, and then looks at what reached the recording listener, the
 * engine double or the undo history. The listener's and the engine's recorded calls pile up until
 * they are taken or cleared, so the place of those lines decides which edits an expectation
 * covers. Steps inside a test build on one another and cannot be reordered freely.
 */
#include "ProjectStateTestDoubles.h"

#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace brindlex::test;

// Joins the gtest lifecycle to the shared service fixture and adds two helpers that compare whole
// track sets, so a wrong neighbouring track fails a test as well as the edited one.
struct TrackStates : ::testing::Test, ServiceFixture
{
    // Collects indices in ascending order, because the expected vectors are compared element by
    // element.
    std::vector<int> soloed() const
    {
        std::vector<int> out;
        for (int t = 0; t < 12; ++t)
            if (service->isTrackSoloed (t))
                out.push_back (t);
        return out;
    }

    // The audio side must hear the same mutes the tree holds.
    void expectEngineFollowsTree (const std::string& where) const
    {
        // The cast only satisfies the unsigned index of the engine's container; t stays within 0
        // to 11.
        for (int t = 0; t < 12; ++t)
            EXPECT_EQ (engine.trackMuted[(size_t) t], service->isTrackMuted (t)) << where << " track " << t;
    }
};

TEST_F (TrackStates, SelectionRulesAndTheirCallbacks)
{
    // Nothing has been picked yet, and the list still holds all twelve. Picking tracks from this
    // state narrows the list, as the next test shows with track 0, so the full list is what an
    // empty choice reads as.
    EXPECT_EQ (service->getSelectedTracks(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));

    service->selectOnlyTrack (4);
    // One call yields twelve callbacks, so code reacting to this callback must cope with a burst.
    EXPECT_EQ (listener.count ("onDidChangeTrackStates"), 12);
    EXPECT_EQ (service->getSelectedTracks(), (std::vector<int> { 4 }));

    // Mode on: the last selected track cannot be deselected, and nothing is announced.
    listener.take();
    service->setTrackSelectionMode (true);
    EXPECT_TRUE (listener.take().empty());
    int redraws = 0;
    // Counts only changes of the selected flag, apart from the service's own listener. It shows
    // that a refused deselect still sends one property message, which gives a view the chance to
    // redraw a toggle that the user has already flipped.
    struct Redraw : juce::ValueTree::Listener
    {
        int& count;
        explicit Redraw (int& c) : count (c) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            count += id == juce::Identifier (grovik::keys::isTrackSelected) ? 1 : 0;
        }
    } redraw (redraws);
    // A ValueTree listener is attached to the ValueTree object it was added to, not to the shared
    // node, so this copy has to stay alive and be the one used for removal.
    auto trackState = service->getTrackStateTree (4);
    trackState.addListener (&redraw);
    service->setTrackSelected (4, false);
    // Removed at once, so that the later deselect with the mode off cannot raise the count.
    trackState.removeListener (&redraw);
    EXPECT_TRUE (service->isTrackSelected (4));
    EXPECT_TRUE (listener.take().empty());
    EXPECT_EQ (redraws, 1);

    // Mode off: the same call deselects.
    service->setTrackSelectionMode (false);
    service->setTrackSelected (4, false);
    EXPECT_FALSE (service->isTrackSelected (4));
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackStates" }));

    // Mode on with tracks 3 and 5 selected keeps them; with none it selects all twelve.
    service->setTrackSelected (3, true);
    service->setTrackSelected (5, true);
    listener.take();
    // Two tracks are already selected, so entering the mode has nothing to fill in and stays
    // silent, unlike the entry with an empty selection further down.
    service->setTrackSelectionMode (true);
    EXPECT_EQ (service->getSelectedTracks(), (std::vector<int> { 3, 5 }));
    EXPECT_TRUE (listener.take().empty());

    // Leaving the mode drops the whole selection, and the count is again twelve although only
    // tracks 3 and 5 were selected.
    service->exitTrackSelectionMode();
    EXPECT_FALSE (service->isInTrackSelectionMode());
    EXPECT_EQ (service->countSelectedTracks(), 0);
    EXPECT_EQ (listener.count ("onDidChangeTrackStates"), 12);

    listener.take();
    service->setTrackSelectionMode (true);
    EXPECT_EQ (service->countSelectedTracks(), 12);
    EXPECT_EQ (listener.count ("onDidChangeTrackStates"), 12);
    // Selection is view state: none of the edits above may give the user something to undo.
    EXPECT_FALSE (service->getUndoManager().canUndo());
}

TEST_F (TrackStates, GenerationTargetsAreTheSelectedUnheldTracks)
{
    // The arguments are the mask's key, the lane index, the number of lanes in that mask and the
    // new held state.
    service->setHeld (grovik::keys::heldTracks, 4, 12, true);
    EXPECT_EQ (service->getGenerationTargetTracks(), (std::vector<int> { 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11 }));
    service->setTrackSelected (0, true);
    service->setTrackSelected (4, true);
    // Track 4 is selected but held, and the hold wins, so of the two selected tracks only 0 is
    // left.
    EXPECT_EQ (service->getGenerationTargetTracks(), (std::vector<int> { 0 }));
}

// Mute and solo sequences: after each step, the muted and soloed tracks, solo mode, and the audio
// side agreeing with the tree.
TEST_F (TrackStates, MuteAndSoloSequences)
{
    enum Action { mute, unmute, solo, unsolo };
    // One action with the complete state expected after it. The muted and soloed lists are whole
    // sets, not differences from the step before.
    struct Step
    {
        Action action;
        int track;
        bool additive;
        std::vector<int> muted;
        std::vector<int> soloed;
        bool soloMode;
    };
    const std::vector<int> allBut3 { 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11 };
    const std::vector<int> allBut5 { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11 };
    const std::vector<int> allBut3And7 { 0, 1, 2, 4, 5, 6, 8, 9, 10, 11 };
    const std::vector<int> allBut7 { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11 };

    // In the first sequence track 1 is muted by hand; soloing 3 and then 5 mutes everything but
    // the soloed track, track 1 included. The final unsolo brings back { 1 }, which shows that the
    // mutes were remembered when solo began and were not overwritten when the solo moved from 3 to
    // 5.
    const std::vector<std::vector<Step>> sequences {
        // Moving the solo and leaving it restores the mutes from before solo.
        { { mute, 1, false, { 1 }, {}, false },
          { solo, 3, false, allBut3, { 3 }, true },
          { solo, 5, false, allBut5, { 5 }, true },
          { unsolo, 5, false, { 1 }, {}, false } },
        // Additive solo.
        { { mute, 1, false, { 1 }, {}, false },
          { solo, 3, true, allBut3, { 3 }, true },
          { solo, 7, true, allBut3And7, { 3, 7 }, true },
          { unsolo, 3, true, allBut7, { 7 }, true },
          { unsolo, 7, true, { 1 }, {}, false } },
        // Muting a soloed track changes nothing; muting another one works inside solo mode.
        { { solo, 2, false, { 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, { 2 }, true },
          { mute, 2, false, { 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, { 2 }, true },
          { unmute, 0, false, { 1, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, { 2 }, true },
          { unsolo, 2, false, {}, {}, false } },
    };

    for (size_t s = 0; s < sequences.size(); ++s)
    {
        // The first two sequences end with track 1 muted, and without this loop the third would
        // end with { 1 } instead of no mutes. Solo is not reset here, so each sequence must finish
        // outside solo mode.
        for (int t = 0; t < 12; ++t)
            service->setTrackMuted (t, false);
        // Discards the callbacks of the reset, so that the first step is judged on its own
        // callback.
        listener.take();

        for (size_t i = 0; i < sequences[s].size(); ++i)
        {
            const auto& step = sequences[s][i];
            const auto where = "sequence " + std::to_string (s) + " step " + std::to_string (i);
            switch (step.action)
            {
                case mute: service->setTrackMuted (step.track, true); break;
                case unmute: service->setTrackMuted (step.track, false); break;
                case solo: service->setTrackSoloed (step.track, true, step.additive); break;
                case unsolo: service->setTrackSoloed (step.track, false, step.additive); break;
            }
            EXPECT_EQ (service->getMutedTracks(), step.muted) << where;
            EXPECT_EQ (soloed(), step.soloed) << where;
            EXPECT_EQ (service->isInSoloMode(), step.soloMode) << where;
            // One callback per step, however many mutes it touches: a solo may mute eleven tracks
            // and still announces once, and muting the soloed track announces once although the
            // lists stay the same.
            EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackStates" })) << where;
            expectEngineFollowsTree (where);
        }
    }
    EXPECT_FALSE (service->getUndoManager().canUndo());
}

TEST_F (TrackStates, HeldMasks)
{
    // Valid lanes run from 0 to count - 1, so 12 and -1 fall just outside. Both are ignored
    // without a callback and without creating the property.
    service->setHeld (grovik::keys::heldTracks, 12, 12, true);
    service->setHeld (grovik::keys::heldTracks, -1, 12, true);
    EXPECT_TRUE (listener.take().empty());
    EXPECT_FALSE (project().hasProperty (grovik::keys::heldTracks));

    // Each call uses the last lane of its mask: 11 of 12, 3 of 4 and 14 of 15.
    service->setHeld (grovik::keys::heldTracks, 11, 12, true);
    service->setHeld (grovik::keys::heldFxRows, 3, 4, true);
    service->setHeld (grovik::keys::heldLockParams, 14, 15, true);
    EXPECT_EQ (listener.take(), (Calls (3, "onDidChangeHeldLanes")));
    EXPECT_TRUE (service->isTrackHeld (11));
    // Queries with an index outside the mask answer false, so callers may ask without checking the
    // range first.
    EXPECT_FALSE (service->isTrackHeld (12));
    EXPECT_FALSE (service->isTrackHeld (-1));
    EXPECT_TRUE (service->getHeldFxRows()[3]);
    EXPECT_TRUE (service->getHeldLockParams()[14]);
    // Lane n is bit n of the stored integer, so track 11 alone gives 2048.
    EXPECT_EQ ((int) project()[grovik::keys::heldTracks], 1 << 11);
    EXPECT_EQ (service->getUnheldTracks().size(), 11u);

    // Releasing the last held lane removes the property instead of storing 0, which leaves the
    // project as it was before anything was held.
    service->setHeld (grovik::keys::heldTracks, 11, 12, false);
    EXPECT_FALSE (project().hasProperty (grovik::keys::heldTracks));
    EXPECT_FALSE (service->getUndoManager().canUndo());
}

TEST_F (TrackStates, KeepHeldLocksTakesHeldRowsFromTheCurrentBlock)
{
    grovik::locks::Lane current {}, generated {};
    // Filling the two blocks with different constants makes the source of every byte in the result
    // readable: 9 came from the current block, 1 from the generated one.
    current.fill (9);
    generated.fill (1);
    service->setHeld (grovik::keys::heldTracks, 2, 12, true);
    service->setHeld (grovik::keys::heldLockParams, 5, 15, true);

    const auto kept = service->_keepHeldLocks (current, generated);
    for (int t = 0; t < 12; ++t)
        for (int p = 0; p < 15; ++p)
        {
            // Either hold is enough. Track 2 keeps all its parameters and parameter 5 is kept on
            // every track, so (2, 0) and (0, 5) read 9 while (0, 0) reads 1.
            const bool held = t == 2 || p == 5;
            // Two steps far apart are sampled, so a copy that stopped early in a row would show at
            // 127.
            for (int step : { 0, 127 })
                EXPECT_EQ (kept[grovik::locks::byteIndex (t, p, step)], held ? 9 : 1) << t << " " << p;
        }
}

TEST_F (TrackStates, SwingFlags)
{
    EXPECT_TRUE (service->isTrackSwingOn (3));
    // The invalid indices 12 and -1 sit beside a valid one, and they must neither block the edit
    // of track 3 nor add callbacks to the count below.
    service->setTrackSwing ({ 3, 12, -1 }, false);
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ (service->isTrackSwingOn (t), t != 3) << t;
    EXPECT_EQ (listener.count ("onDidChangeSwing"), 13); // twelve made true, then track 3
    EXPECT_EQ (lastUndoName(), "Swing off");

    service->setSwingAmount (0.25);
    const auto settings = service->getSwingSettings();
    // 0.25 is exact in binary, so plain equality is enough here.
    EXPECT_EQ (settings.amount, 0.25);
    EXPECT_FALSE (settings.trackSwingOn[3]);
    EXPECT_TRUE (settings.trackSwingOn[4]);

    // One undo after setSwingAmount takes back the swing flags, so the amount did not open a
    // transaction of its own. The whole node disappears, not just the flag of track 3, and with no
    // node every track reads as on again.
    service->getUndoManager().undo();
    EXPECT_FALSE (project().getChildWithName (grovik::nodes::trackSwings).isValid());
    EXPECT_TRUE (service->isTrackSwingOn (3));
    service->getUndoManager().redo();
    EXPECT_FALSE (service->isTrackSwingOn (3));
}

TEST_F (TrackStates, PadNames)
{
    // After the outer spaces go, the text is 23 letters, three spaces and six more letters. The
    // name is cut at or inside that run of spaces, and no trailing blank may be left in the stored
    // name.
    service->setPadName (2, "  " + juce::String::repeatedString ("abcdefghij", 2) + "klm   nopqrs  ");
    EXPECT_EQ (service->getPadName (2), "abcdefghijabcdefghijklm");
    EXPECT_EQ (lastUndoName(), "Rename pad");
    EXPECT_EQ (listener.count ("onDidChangePadNames"), 2); // the node made, then the name

    // The first call equals the stored name once its trailing space is trimmed, and the other two
    // miss the pads 0 to 15. None of them may leave an entry in the undo history.
    const auto before = undoNames();
    service->setPadName (2, "abcdefghijabcdefghijklm ");
    service->setPadName (16, "Out of range");
    service->setPadName (-1, "Out of range");
    EXPECT_EQ (undoNames(), before);

    // A name of blanks is empty after trimming, which counts as removal: the property goes away
    // and the transaction gets its own name.
    service->setPadName (2, "   ");
    EXPECT_EQ (service->getPadName (2), "");
    EXPECT_FALSE (project().getChildWithName (grovik::nodes::padNames).hasProperty (grovik::padNameKey (2)));
    EXPECT_EQ (lastUndoName(), "Remove pad name");

    service->getUndoManager().undo();
    EXPECT_EQ (service->getPadName (2), "abcdefghijabcdefghijklm");
}

TEST_F (TrackStates, UndoableSettingsAreNamedTransactions)
{
    // An edit and the undo name it must produce. An empty expected name means that the edit opens
    // a transaction without naming it.
    struct Case
    {
        const char* expectedName;
        std::function<void (grovik::ProjectStateService&)> edit;
    };
    // The cases run in this order on one service with no reset between them. "Remove pad name"
    // needs the name set just before it, and the second edit of a prompt level must differ from
    // the first. For setGenerationLevel, layer 0 edits the prompt's own levels, while layers 1 and
    // 2 use the names density and tension.
    const Case cases[] = {
        { "Swing on", [] (auto& s) { s.setTrackSwing ({ 1 }, true); } },
        { "Swing off", [] (auto& s) { s.setTrackSwing ({ 1 }, false); } },
        { "Rename pad", [] (auto& s) { s.setPadName (0, "Intro"); } },
        { "Remove pad name", [] (auto& s) { s.setPadName (0, ""); } },
        { "Set prompt genre", [] (auto& s) { s.setPromptGenre (0, "Techno"); } },
        { "Set prompt density", [] (auto& s) { s.setPromptDensityLevel (0, 2); } },
        { "Set prompt intensity", [] (auto& s) { s.setPromptIntensityLevel (0, 2); } },
        { "Set prompt density", [] (auto& s) { s.setGenerationLevel (0, false, 0); } },
        { "Set prompt intensity", [] (auto& s) { s.setGenerationLevel (0, true, 1); } },
        { "Set density", [] (auto& s) { s.setGenerationLevel (1, false, 2); } },
        { "Set tension", [] (auto& s) { s.setGenerationLevel (1, true, 1); } },
        { "Set density", [] (auto& s) { s.setGenerationLevel (2, false, 1); } },
        { "Set tension", [] (auto& s) { s.setGenerationLevel (2, true, 2); } },
        { "", [] (auto& s) { s.setPadNote (0, 50); } },
        { "", [] (auto& s) { s.resetPadNotes(); } },
    };
    for (const auto& c : cases)
    {
        // Comparing the size before and after shows that the edit opened exactly one transaction;
        // the name alone could not, since several cases share one.
        const int before = undoNames().size();
        c.edit (*service);
        EXPECT_EQ (undoNames().size(), before + 1) << c.expectedName;
        EXPECT_EQ (lastUndoName(), c.expectedName);
    }
}

TEST_F (TrackStates, PromptAndGenerationLevels)
{
    EXPECT_EQ (service->getPromptGenre (0), "Hip-Hop");
    EXPECT_EQ (service->getSelectedGenreIndex(), 0);
    listener.take();
    // "Rap" is accepted but reads back as "Mixed", index 7. A genre that is not recognised at all,
    // such as "Polka", falls back to index 0.
    service->setPromptGenre (0, "Rap");
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePrompt(0)" }));
    EXPECT_EQ (service->getPromptGenre (0), "Mixed");
    EXPECT_EQ (service->getSelectedGenreIndex(), 7);
    service->setPromptGenre (0, "Polka");
    EXPECT_EQ (service->getSelectedGenreIndex(), 0);

    EXPECT_EQ (service->getGenerationLevel (0, false), 1); // default density High
    EXPECT_EQ (service->getGenerationLevel (0, true), 0);
    EXPECT_EQ (service->getGenerationLevel (1, true), 0);
    service->setGenerationLevel (1, true, 2);
    service->setGenerationLevel (2, false, 1);
    EXPECT_EQ (service->getGenerationLevel (1, true), 2);
    EXPECT_EQ (service->getGenerationLevel (2, false), 1);
    EXPECT_EQ (service->getGenerationLevel (7, false), 1); // any other layer is FX

    // The stored value again: nothing for locks and FX, so a following change joins the last
    // transaction; notes always open their transaction, so a following change lands in it.
    auto* undo = &service->getUndoManager();
    const auto before = undoNames();
    service->setGenerationLevel (1, true, 2);
    service->setGenerationLevel (1, false, 0); // absent reads as 0
    // Starting a transaction in juce::UndoManager shows only once an action is performed, so a
    // probe edit is needed. Here it joins the existing transaction and the list of names stays the
    // same.
    project().setProperty ("Probe", 1, undo);
    EXPECT_EQ (undoNames(), before);

    // Layer 0 already holds 0, yet the setter opens a transaction, and the probe becomes its
    // content. The probe value changes from 1 to 2 because a ValueTree ignores a write of an equal
    // value.
    service->setGenerationLevel (0, true, 0);
    project().setProperty ("Probe", 2, undo);
    EXPECT_EQ (undoNames().size(), before.size() + 1);
    EXPECT_EQ (lastUndoName(), "Set prompt intensity");
}

TEST_F (TrackStates, RandomiserCycleWraps)
{
    struct Case
    {
        int from, delta, expected;
    };
    // Positions run from 0 to 8, and a step past either end lands on the opposite end whatever the
    // overshoot. So 7 + 3 gives 0, where a remainder by 9 would give 1, and 1 - 3 gives 8, not 7.
    const Case cases[] = {
        { 8, 1, 0 }, { 0, -1, 8 }, { 7, 3, 0 }, { 1, -3, 8 }, { 0, 1, 1 }, { 3, 5, 8 }, { 5, 0, 5 }, { 2, -2, 0 },
    };
    for (const auto& c : cases)
    {
        service->getTemporaryStateTree().setProperty (grovik::keys::randomiserCycle, c.from, nullptr);
        engine.calls.clear();
        service->stepRandomiserCycle (c.delta);
        EXPECT_EQ (service->getRandomiserCycle(), c.expected) << c.from << " " << c.delta;
        // The engine is told once per step, even for a delta of 0.
        EXPECT_EQ (engine.calls, (Calls { "setRandomiserCycle(" + std::to_string (c.expected) + ")" }));
    }
    EXPECT_FALSE (service->getUndoManager().canUndo());
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (TrackStates, MutateLevels)
{
    // Notes: the nearest amount, compared in single precision, a tie to the lower level.
    struct AmountCase
    {
        double amount;
        int level;
    };
    // 0.034 and 0.036 lie on either side of the border between levels 0 and 1. 0.3 is above the
    // 0.2f that level 3 stores and still reads as 3, so amounts outside the range go to the end
    // levels.
    const AmountCase amounts[] = {
        { (double) 0.01f, 0 }, { 0.07, 1 }, { 0.3, 3 }, { 0.034, 0 }, { 0.036, 1 }, { 0.14, 2 }, { 0.0, 0 },
    };
    for (const auto& c : amounts)
    {
        service->getTemporaryStateTree().setProperty (grovik::keys::randomiserAmount, c.amount, nullptr);
        EXPECT_EQ (service->getMutateLevel (0), c.level) << c.amount;
    }

    service->getTemporaryStateTree().setProperty (grovik::keys::randomiserAmount, 0.07, nullptr);
    // Level -1 switches mutation off without touching the amount, so the off state is kept apart
    // from the 0.07.
    service->setMutateLevel (0, -1);
    EXPECT_EQ (service->getMutateLevel (0), -1);
    EXPECT_EQ ((double) service->getTemporaryStateTree()[grovik::keys::randomiserAmount], 0.07);
    // 9 is clamped to 3 and also ends the off state. The expected amount is 0.2f widened to
    // double, which differs from the literal 0.2.
    service->setMutateLevel (0, 9);
    EXPECT_EQ (service->getMutateLevel (0), 3);
    EXPECT_EQ ((double) service->getTemporaryStateTree()[grovik::keys::randomiserAmount], (double) 0.2f);

    // Locks and FX: stored as level + 1.
    EXPECT_EQ (service->getMutateLevel (1), -1);
    // 7 is clamped to 3 and stored as 3 + 1 = 4. The offset lets an absent or zero value mean off,
    // which reads as -1.
    service->setMutateLevel (1, 7);
    EXPECT_EQ ((int) service->getTemporaryStateTree()[grovik::keys::mutateLocksLevel], 4);
    EXPECT_EQ (service->getMutateLevel (1), 3);
    // Written past the setter, so this checks that reading clamps too.
    service->getTemporaryStateTree().setProperty (grovik::keys::mutateFxLevel, 9, nullptr);
    EXPECT_EQ (service->getMutateLevel (2), 3);
    service->setMutateLevel (2, -5);
    EXPECT_EQ ((int) service->getTemporaryStateTree()[grovik::keys::mutateFxLevel], 0);
    EXPECT_EQ (service->getMutateLevel (2), -1);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (TrackStates, FlagsAndTexts)
{
    EXPECT_TRUE (service->isSyncEnabled());
    // Sync goes to the engine and raises no listener callback, unlike the MIDI mode below, which
    // is announced.
    service->setSyncEnabled (false);
    EXPECT_FALSE (service->isSyncEnabled());
    EXPECT_EQ (engine.calls, (Calls { "setSyncEnabled(0)" }));
    EXPECT_TRUE (listener.calls.empty());

    service->setMidiModeEnabled (true);
    EXPECT_TRUE (service->isMidiModeEnabled());
    EXPECT_TRUE ((bool) service->getTemporaryStateTree()[grovik::keys::midiMode]);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeMidiMode" }));

    service->setMessageLabel ("Generating");
    EXPECT_EQ (service->getMessageLabel(), "Generating");
    EXPECT_FALSE (service->isTooltipEnabled());
    EXPECT_FALSE (service->isEventGenerationRunning());
    EXPECT_EQ (service->getGenerationLayers(), 7);
    // An out-of-range value placed directly in the tree is clamped on reading, while the setter
    // calls below clamp before storing.
    project().setProperty (grovik::keys::padLayers, 9, nullptr);
    EXPECT_EQ (service->getGenerationLayers(), 7);
    service->setGenerationLayers (3);
    EXPECT_EQ (service->getGenerationLayers(), 3);
    service->setGenerationLayers (-1);
    EXPECT_EQ ((int) project()[grovik::keys::padLayers], 0) << "stored clamped to 0..7";
    service->setGenerationLayers (12);
    EXPECT_EQ ((int) project()[grovik::keys::padLayers], 7);
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_FALSE (service->getUndoManager().canUndo());
}
} // namespace
