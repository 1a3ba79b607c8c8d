// A locked pad keeps its beat: Generate, Vary, a pad or steps pasted onto it (a pad dropped onto
// it is a paste too) and Clear (of the pad or of steps in it) leave its notes, locks and FX lanes
// as they are, store no undo step and say why under the Generate button; unlocked, the same
// actions change it again.

#include "MessageLoop.h"
#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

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
    { "Generate of locks and FX alone", "Generate",
      [] (auto& p, auto& s) {
          s.getProjectStateTree().setProperty (grovik::keys::padLayers, 6, nullptr);
          const bool started = p.startBeatGeneration();
          s.getProjectStateTree().setProperty (grovik::keys::padLayers, 7, nullptr);
          return started;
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
