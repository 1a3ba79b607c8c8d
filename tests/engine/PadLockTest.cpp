// A locked pad keeps its beat: Generate, Vary, a pad or steps pasted onto it (a pad dropped onto
// it is a paste too) and Clear (of the pad or of steps in it) leave its notes, locks and FX lanes
// as they are, store no undo step and say why under the Generate button, until the next edit or
// pad change; unlocked, the same actions change it again.

#include "MessageLoop.h"
#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
using grovik::GrovikAudioProcessor;
using grovik::ProjectStateService;

// Everything of a pad that the lock keeps.
struct PadContent
{
    grovik::BeatNotes notes {};
    grovik::locks::Lane locks {};
    grovik::FxLanes fx {};

    static PadContent of (ProjectStateService& project, int pad)
    {
        PadContent c;
        if (const auto* beat = project.getBeatSlot (pad))
            c.notes = beat->events;
        c.locks = project.getStepLocks (pad);
        c.fx = project.getFxLanes (pad);
        return c;
    }
    bool operator== (const PadContent& o) const { return notes == o.notes && locks == o.locks && fx == o.fx; }
};

struct LockedPadRig
{
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    GrovikAudioProcessor& p = *processor;
    ProjectStateService& project = p.getProjectStateService();

    LockedPadRig()
    {
        p.seedAlgorithms (53u);
        const int prompt = project.getSelectedPromptId();
        project.setPromptGenre (prompt, "Techno");
        project.setPromptDensityLevel (prompt, 2);
        // Pads 0 and 1 hold different generated beats with locks and FX; pad 0 is selected.
        for (const int pad : { 1, 0 })
        {
            project.setSelectedBeatSlot (pad);
            EXPECT_TRUE (p.startBeatGeneration());
            EXPECT_TRUE (brindlex::test::waitForGeneration (p));
        }
        EXPECT_FALSE (PadContent::of (project, 0) == PadContent::of (project, 1));
    }

    int undoDepth() const { return project.getUndoManager().getUndoDescriptions().size(); }
};

// Runs one action on pad 0 (the selected pad); what it returns is not looked at.
using PadAction = std::function<bool (GrovikAudioProcessor&, ProjectStateService&)>;
struct LockedCase
{
    const char* what;
    const char* action; // as the message names it
    PadAction run;
};

const LockedCase lockedPadCases[] = {
    { "Generate", "Generate", [] (auto& p, auto&) { return p.startBeatGeneration(); } },
    // (The loops below set the layers back to all three before each case.)
    { "Generate of locks and FX alone", "Generate",
      [] (auto& p, auto& s) {
          s.getProjectStateTree().setProperty (grovik::keys::padLayers, 6, nullptr);
          return p.startBeatGeneration();
      } },
    { "Vary of the pad", "Vary", [] (auto& p, auto&) { return p.varyBeatSlot (0, 3); } },
    { "Vary of a step range", "Vary", [] (auto& p, auto&) { return p.varyStepRange (3, 0, 64); } },
    { "a pad pasted onto it", "Paste",
      [] (auto&, auto& s) {
          s.copyPad (1);
          s.pastePad (0);
          return true;
      } },
    { "steps pasted into it", "Paste",
      [] (auto&, auto& s) {
          s.setSelectedBeatSlot (1);
          s.copySteps ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 0, 128);
          s.setSelectedBeatSlot (0);
          return s.pasteSteps ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 0);
      } },
    { "Clear of the pad", "Clear",
      [] (auto&, auto& s) {
          s.clearPad (0);
          return true;
      } },
    { "Clear of steps in it", "Clear", [] (auto&, auto& s) { return s.clearSteps ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 0, 128); } },
};

TEST (PadLock, GenerateVaryPasteAndClearLeaveALockedPadAsItIsAndSaySo)
{
    LockedPadRig rig;
    rig.p.setPadLocked (0, true);
    const auto kept = PadContent::of (rig.project, 0);
    const int steps = rig.undoDepth();

    for (const auto& c : lockedPadCases)
    {
        SCOPED_TRACE (c.what);
        rig.project.getProjectStateTree().setProperty (grovik::keys::padLayers, 7, nullptr);
        rig.project.setMessageLabel ({});
        c.run (rig.p, rig.project);
        EXPECT_TRUE (brindlex::test::waitForGeneration (rig.p));
        EXPECT_TRUE (PadContent::of (rig.project, 0) == kept);
        EXPECT_EQ (rig.undoDepth(), steps);
        EXPECT_EQ (rig.project.getMessageLabel(), juce::String ("Pad 1 is locked: ") + c.action + " leaves it unchanged.");
    }

    // Unlocked, the same actions change it (so the cases above could show a change).
    rig.p.setPadLocked (0, false);
    for (const auto& c : lockedPadCases)
    {
        SCOPED_TRACE (juce::String ("unlocked: ") + c.what);
        rig.project.getProjectStateTree().setProperty (grovik::keys::padLayers, 7, nullptr);
        rig.project.setMessageLabel ({});
        bool changed = false;
        for (int attempt = 0; attempt < 10 && ! changed; ++attempt)
        {
            c.run (rig.p, rig.project);
            EXPECT_TRUE (brindlex::test::waitForGeneration (rig.p));
            changed = ! (PadContent::of (rig.project, 0) == kept);
        }
        EXPECT_TRUE (changed);
        EXPECT_FALSE (rig.project.getMessageLabel().contains ("locked"));
        // Back to the pad as it was, for the next case.
        while (! (PadContent::of (rig.project, 0) == kept) && rig.project.getUndoManager().undo())
        {
        }
        ASSERT_TRUE (PadContent::of (rig.project, 0) == kept);
    }
}

// The reason for a refusal stays on the line under Generate only until the project changes (an
// edit, an undo or redo, a kit) or another pad is shown: left there, it reads as the answer to
// whatever the user did next. What changes neither (a copy, a track selected, the refused pad
// selected again, as a drop onto it does) leaves it.
TEST (PadLock, ARefusalStaysOnTheLineOnlyUntilTheNextEditOrPadChange)
{
    LockedPadRig rig;
    auto& s = rig.project;
    rig.p.setPadLocked (0, true);
    const juce::String refusal ("Pad 1 is locked: Paste leaves it unchanged.");
    auto refuse = [&] {
        s.setSelectedBeatSlot (0);
        s.copyPad (1);
        s.pastePad (0);
    };
    auto toggleLastStep = [&] {
        const auto& notes = s.getBeatSlot (0)->events[11];
        const bool has = std::any_of (notes.begin(), notes.end(), [] (const auto& e) { return e.step == 127; });
        s.setStepActive (11, 127, ! has, true);
    };
    const auto gremlin = brindlex::test::factoryKit ("Gremlin");
    ASSERT_NE (gremlin, nullptr);

    struct Step
    {
        const char* what;
        std::function<void()> run;
        bool ends;
    };
    const Step steps[] = {
        { "a pad copied", [&] { s.copyPad (1); }, false },
        { "a track selected and deselected", [&] { s.setTrackSelected (3, true); s.setTrackSelected (3, false); }, false },
        { "the refused pad selected again", [&] { s.setSelectedBeatSlot (0); }, false },
        { "a step of the locked pad edited (its steps stay editable)", toggleLastStep, true },
        { "undo", [&] { s.undo(); }, true },
        { "redo", [&] { s.redo(); }, true },
        { "a pad renamed", [&] { s.setPadName (5, "Intro"); }, true },
        { "a kit loaded", [&] { rig.p.loadKit (*gremlin, "Gremlin", false); }, true },
        { "another pad selected", [&] { s.setSelectedBeatSlot (1); }, true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        refuse();
        ASSERT_EQ (s.getMessageLabel(), refusal);
        step.run();
        EXPECT_EQ (s.getMessageLabel(), step.ends ? juce::String() : refusal);
    }

    // A message written after the refusal is not the refusal's to take away.
    refuse();
    s.setMessageLabel ("Generating 12 tracks...");
    toggleLastStep();
    EXPECT_EQ (s.getMessageLabel(), "Generating 12 tracks...");
}

TEST (PadLock, PastingToAllPadsPassesOverTheLockedOnes)
{
    LockedPadRig rig;
    rig.p.setPadLocked (0, true);
    rig.p.setPadLocked (5, true);
    const auto kept0 = PadContent::of (rig.project, 0);
    const auto kept5 = PadContent::of (rig.project, 5);

    rig.project.setSelectedBeatSlot (1);
    rig.project.copySteps ({ 0 }, 0, 16);
    ASSERT_TRUE (rig.project.pasteStepsToAllPads ({ 0 }, 0));

    EXPECT_TRUE (PadContent::of (rig.project, 0) == kept0);
    EXPECT_TRUE (PadContent::of (rig.project, 5) == kept5);
    for (const int pad : { 2, 9, 15 })
        EXPECT_FALSE (rig.project.getBeatSlot (pad)->events[0].empty()) << "pad " << pad;
    EXPECT_EQ (rig.project.getMessageLabel(), "Locked pads 1, 6: Paste leaves them unchanged.");
}

TEST (PadLock, APadLockedWhileGenerateRunsKeepsItsBeat)
{
    LockedPadRig rig;
    const auto kept = PadContent::of (rig.project, 0);
    ASSERT_TRUE (rig.p.startBeatGeneration());
    // The result arrives through the message loop, which has not run yet.
    rig.p.setPadLocked (0, true);
    ASSERT_TRUE (brindlex::test::waitForGeneration (rig.p));
    EXPECT_TRUE (PadContent::of (rig.project, 0) == kept);
    EXPECT_FALSE (rig.project.isEventGenerationRunning());
    EXPECT_EQ (rig.project.getMessageLabel(), "Pad 1 is locked: Generate leaves it unchanged.");
}
} // namespace
