// Every drag of the editor is one undo step of its own, stored at the release: the step editor's
// rows, lanes and note strips, the FX preset editor's knobs and the sound page's waveform region.
// Another edit that opens its own undo step while the button is held (a pad note learned from
// MIDI input, a Generate result, a note edit of the same track) keeps that step: the drag lands
// on top of it, the view keeps showing the drag over the reload the other edit causes, and one
// undo takes back the drag alone. An FX preset knob whose row gets another effect while it is held
// stores what was drawn on the effect it was drawn on.

#include "StepEditorRig.h"
#include "WavFixture.h"
#include "beats/PointerGestures.h"
#include "engine/ProcessorTestSupport.h"
#include "instrument/InstrumentTestSupport.h"

#include "library/PresetService.h"
#include "model/ProjectTree.h"
#include "ui/instrument/FXPresetEditorView.h"
#include "ui/instrument/InstrumentEditView.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace grovik;
using namespace brindlex::test;

constexpr int interleavedTrack = 2;

struct InterleavedDrag : ::testing::Test, StepEditorRig
{
    int pad = service.getSelectedBeatSlot();
    // The instrument screen's views, made by the cases that drag on them.
    std::unique_ptr<FXPresetEditorView> fxEditor;
    std::unique_ptr<InstrumentEditView> soundPage;

    InterleavedDrag()
    {
        processor->setSelectedInstrumentTrack (interleavedTrack);
        // Generate makes notes only, so the FX lanes and locks the drags draw stay theirs.
        service.setGenerationLayers (1);
    }

    // A press, a move or a release on a track row, pressed on step button `pressed` with the
    // pointer over step button `over`, as the row hears it from the pressed button.
    void rowEvent (int kind, int pressed, int over)
    {
        auto& row = rowOf (interleavedTrack);
        auto& pressedButton = row.getStepButton (pressed);
        auto& overButton = row.getStepButton (over);
        const auto down = pressedButton.getLocalBounds().getCentre().toFloat();
        const auto at = pressedButton.getLocalPoint (&overButton, overButton.getLocalBounds().getCentre()).toFloat();
        const auto e = pointerEvent (pressedButton, at, down);
        if (kind == 0)
            row.mouseDown (e);
        else if (kind == 1)
            row.mouseDrag (e);
        else
            row.mouseUp (e);
    }

    // One gesture on a view in its own coordinates: press at the first point, then moves.
    struct Pointer
    {
        juce::Component& view;
        juce::Point<float> down;
        void press() { view.mouseDown (pointerEvent (view, down, down)); }
        void move (juce::Point<float> p) { view.mouseDrag (pointerEvent (view, p, down)); }
        void release (juce::Point<float> p) { view.mouseUp (pointerEvent (view, p, down)); }
    };

    juce::String noteSteps (int from, int to) const
    {
        juce::StringArray on;
        for (int s : steps (interleavedTrack))
            if (s >= from && s <= to)
                on.add (juce::String (s));
        return on.joinIntoString (" ");
    }

    // What a parameter lane shows of a note: its velocity, its nudge, or its hits (1: no ratchet).
    static int laneValue (const BeatEventV3& note, int lane)
    {
        if (lane == StepParamsView::velocityLane)
            return note.velocity;
        if (lane == StepParamsView::timingLane)
            return note.nudge;
        return note.hasRatchet ? note.ratchetCount : 1;
    }

    juce::String laneValues (int lane, int from, int to) const
    {
        juce::StringArray v;
        for (const auto& e : service.getBeatSlot (pad)->events[(size_t) interleavedTrack])
            if (e.step >= from && e.step <= to)
                v.add (juce::String (e.step) + ":" + juce::String (laneValue (e, lane)));
        return v.joinIntoString (" ");
    }

    // Whether the pad holds notes on a track other than the dragged one.
    bool hasNotesBesideTheDraggedTrack() const
    {
        const auto* beat = service.getBeatSlot (pad);
        for (int t = 0; t < numTracks; ++t)
            if (t != interleavedTrack && ! beat->events[(size_t) t].empty())
                return true;
        return false;
    }

    static juce::String shownNotes (const BarNotes& notes, int from, int to)
    {
        juce::StringArray on;
        for (int c = from; c <= to; ++c)
            if (notes[(size_t) c].velocity > 0)
                on.add (juce::String (c));
        return on.joinIntoString (" ");
    }

    static juce::String shownLaneValues (const BarNotes& notes, int lane, int from, int to)
    {
        juce::StringArray v;
        for (int c = from; c <= to; ++c)
            if (notes[(size_t) c].velocity > 0)
                v.add (juce::String (c) + ":" + juce::String (laneValue (notes[(size_t) c], lane)));
        return v.joinIntoString (" ");
    }

    static juce::String regionText (const sample::Region& r) { return juce::String (r.start, 2) + ".." + juce::String (r.end, 2); }

    // A second of a constant level: nothing to snap a released edge to, so it stays where it was drawn.
    juce::File sampleWithoutZeroCrossings()
    {
        const auto file = juce::File (juce::String (privateRoot())).getChildFile ("interleaved-drag-level.wav");
        if (! file.existsAsFile())
        {
            juce::AudioBuffer<float> level (1, 44100);
            for (int i = 0; i < level.getNumSamples(); ++i)
                level.setSample (0, i, 0.5f);
            EXPECT_TRUE (writeWavFile (file, level));
        }
        return file;
    }

    juce::Point<float> stripPoint (juce::Component& lanes, int column) const
    {
        return { lanecolumns::cellX (column, lanes.getWidth()) + lanecolumns::cellWidth (lanes.getWidth()) / 2.0f,
                 14.0f };
    }
};

// What one drag view does: its tab and starting notes, the first half of the drag (press and
// moves), the second half (moves and release), the project data the drag edits and what the
// view shows of it, before the drag, after its first half and after the release.
struct DragCase
{
    const char* name = "";
    std::function<void (InterleavedDrag&)> setUp;
    std::function<void (InterleavedDrag&)> firstHalf, secondHalf;
    std::function<juce::String (InterleavedDrag&)> stored, shown;
    juce::String before, middle, after;
    juce::String undoName;
};

// Another edit that opens its own undo step while the button is held.
struct OtherEdit
{
    const char* name;
    std::function<void (InterleavedDrag&)> make;
    std::function<bool (InterleavedDrag&)> isPresent;
};

std::vector<DragCase> interleavedDragCases()
{
    using T = InterleavedDrag;
    std::vector<DragCase> cases;

    auto& row = cases.emplace_back();
    row.name = "step row drag";
    row.setUp = [] (T& t) { t.editor->selectTab (0); };
    row.firstHalf = [] (T& t) {
        t.rowEvent (0, 1, 1);
        t.rowEvent (1, 1, 2);
        t.rowEvent (1, 1, 3);
    };
    row.secondHalf = [] (T& t) {
        t.rowEvent (1, 1, 6);
        t.rowEvent (2, 1, 6);
    };
    row.stored = [] (T& t) { return t.noteSteps (0, 7); };
    row.shown = [] (T& t) {
        juce::StringArray on;
        for (int i = 0; i <= 7; ++i)
            if (t.button (interleavedTrack, i).getToggleState())
                on.add (juce::String (i));
        return on.joinIntoString (" ");
    };
    row.middle = "1 2 3";
    row.after = "1 2 3 4 5 6";
    row.undoName = "Drag toggle steps";

    // The three parameter lanes, each drawn at the top of its cells: the largest value.
    struct LaneDraw
    {
        int lane;
        const char* name;
        const char* before;
        const char* middle;
        const char* after;
        const char* undoName;
    };
    const LaneDraw laneDraws[] {
        { StepParamsView::velocityLane, "velocity lane drag", "0:100 1:100 2:100 3:100 4:100 5:100",
          "0:127 1:127 2:127 3:100 4:100 5:100", "0:127 1:127 2:127 3:100 4:127 5:100", "Draw velocity" },
        { StepParamsView::timingLane, "timing lane drag", "0:0 1:0 2:0 3:0 4:0 5:0", "0:20 1:20 2:20 3:0 4:0 5:0",
          "0:20 1:20 2:20 3:0 4:20 5:0", "Draw timing" },
        { StepParamsView::ratchetLane, "ratchet lane drag", "0:1 1:1 2:1 3:1 4:1 5:1", "0:4 1:4 2:4 3:1 4:1 5:1",
          "0:4 1:4 2:4 3:1 4:4 5:1", "Draw ratchets" },
    };
    for (const auto& draw : laneDraws)
    {
        const int lane = draw.lane;
        const auto laneTop = [lane] (T& t, int column) {
            const auto cell = t.editor->paramLanes.cellBounds (lane, column);
            return juce::Point<float> (cell.getCentreX(), cell.getY());
        };
        DragCase c;
        c.name = draw.name;
        c.setUp = [] (T& t) {
            t.editor->selectTab (1);
            for (int s = 0; s <= 5; ++s)
                t.service.setStepActive (interleavedTrack, s, true, true);
        };
        c.firstHalf = [laneTop] (T& t) {
            T::Pointer p { t.editor->paramLanes, laneTop (t, 0) };
            p.press();
            p.move (laneTop (t, 1));
            p.move (laneTop (t, 2));
        };
        c.secondHalf = [laneTop] (T& t) {
            T::Pointer p { t.editor->paramLanes, laneTop (t, 0) };
            p.move (laneTop (t, 4));
            p.release (laneTop (t, 4));
        };
        c.stored = [lane] (T& t) { return t.laneValues (lane, 0, 5); };
        c.shown = [lane] (T& t) { return T::shownLaneValues (t.editor->paramLanes.barNotes, lane, 0, 5); };
        c.before = draw.before;
        c.middle = draw.middle;
        c.after = draw.after;
        c.undoName = draw.undoName;
        cases.push_back (std::move (c));
    }

    // The note strips over the PARAM and the LOCK lanes.
    for (int tab : { 1, 2 })
    {
        auto& strip = cases.emplace_back();
        strip.name = tab == 1 ? "PARAM note strip drag" : "LOCK note strip drag";
        const auto view = [tab] (T& t) -> juce::Component& {
            return tab == 1 ? (juce::Component&) t.editor->paramLanes : (juce::Component&) t.editor->lockLanes;
        };
        strip.setUp = [tab] (T& t) {
            t.editor->selectTab (tab);
            t.editor->timerCallback();
        };
        strip.firstHalf = [view] (T& t) {
            T::Pointer p { view (t), t.stripPoint (view (t), 1) };
            p.press();
            p.move (t.stripPoint (view (t), 3));
        };
        strip.secondHalf = [view] (T& t) {
            T::Pointer p { view (t), t.stripPoint (view (t), 1) };
            p.move (t.stripPoint (view (t), 6));
            p.release (t.stripPoint (view (t), 6));
        };
        strip.stored = [] (T& t) { return t.noteSteps (0, 7); };
        strip.shown = [tab] (T& t) {
            return T::shownNotes (tab == 1 ? t.editor->paramLanes.barNotes : t.editor->lockLanes.barNotes, 0, 7);
        };
        strip.middle = "1 2 3";
        strip.after = "1 2 3 4 5 6";
        strip.undoName = "Draw steps";
    }

    const auto lockTop = [] (T& t, int step) {
        auto& v = t.editor->lockLanes;
        const auto cell = v.cellBounds (v.lanes[0], step);
        return juce::Point<float> (cell.getCentreX(), cell.getY());
    };
    const auto lockedSteps = [] (T& t, const locks::Lane& locks) {
        juce::StringArray on;
        for (int s = 0; s <= 7; ++s)
            if (getStepLock (locks, interleavedTrack, t.editor->lockLanes.lanes[0], s) != 0)
                on.add (juce::String (s));
        return on.joinIntoString (" ");
    };
    auto& lock = cases.emplace_back();
    lock.name = "lock lane stroke";
    lock.setUp = [] (T& t) {
        t.editor->selectTab (2);
        t.editor->timerCallback();
    };
    lock.firstHalf = [lockTop] (T& t) {
        T::Pointer p { t.editor->lockLanes, lockTop (t, 1) };
        p.press();
        p.move (lockTop (t, 3));
    };
    lock.secondHalf = [lockTop] (T& t) {
        T::Pointer p { t.editor->lockLanes, lockTop (t, 1) };
        p.move (lockTop (t, 5));
        p.release (lockTop (t, 5));
    };
    lock.stored = [lockedSteps] (T& t) { return lockedSteps (t, t.service.getStepLocks (t.pad)); };
    lock.shown = [lockedSteps] (T& t) { return lockedSteps (t, t.editor->lockLanes.locks); };
    lock.middle = "1 3";
    lock.after = "1 3 5";
    lock.undoName = "Draw locks";

    const auto fxCell = [] (T& t, int column) { return t.editor->fxLane.cellBounds (0, column).getCentre(); };
    const auto paintedSteps = [] (const FxLanes& lanes) {
        juce::StringArray on;
        for (int s = 0; s <= 7; ++s)
            if (lanes.get (0, s) != 0)
                on.add (juce::String (s));
        return on.joinIntoString (" ");
    };
    auto& fx = cases.emplace_back();
    fx.name = "FX row paint";
    fx.setUp = [] (T& t) { t.editor->selectTab (3); };
    fx.firstHalf = [fxCell] (T& t) {
        T::Pointer p { t.editor->fxLane, fxCell (t, 2) };
        p.press();
        p.move (fxCell (t, 4));
    };
    fx.secondHalf = [fxCell] (T& t) {
        T::Pointer p { t.editor->fxLane, fxCell (t, 2) };
        p.move (fxCell (t, 6));
        p.release (fxCell (t, 6));
    };
    fx.stored = [paintedSteps] (T& t) { return paintedSteps (t.service.getFxLanes (t.pad)); };
    fx.shown = [paintedSteps] (T& t) { return paintedSteps (t.editor->fxLane.lanes); };
    fx.middle = "2 3 4";
    fx.after = "2 3 4 5 6";
    fx.undoName = "Edit FX steps";

    // The FX preset editor: Mix of Pitch's preset A, 0.30 turned up by 48 pixels of 180 a turn.
    const auto mixKnob = [] (T& t) -> juce::Slider& { return t.fxEditor->knobs[2].slider; };
    const auto knobAt = [mixKnob] (T& t, float up) {
        return mixKnob (t).getLocalBounds().getCentre().toFloat().translated (0.0f, -up);
    };
    auto& knob = cases.emplace_back();
    knob.name = "FX preset knob turn";
    knob.setUp = [] (T& t) {
        t.fxEditor = std::make_unique<FXPresetEditorView> (t.service);
        t.fxEditor->setBounds (0, 0, 496, 300);
        const auto rack = t.service.getFxRack();
        int pitchRow = -1;
        for (int r = 0; r < numFxRows; ++r)
            if (rack.rowFx[(size_t) r] == fxPitch)
                pitchRow = r;
        if (pitchRow < 0)
        {
            t.service.setFxRowEffect (0, fxPitch);
            pitchRow = 0;
        }
        t.fxEditor->selectedRow = pitchRow;
        t.fxEditor->selectedPreset = 0;
        t.fxEditor->refresh();
        t.service.setFxPresetParam (fxPitch, 0, 2, 0.3f, true);
    };
    knob.firstHalf = [mixKnob, knobAt] (T& t) {
        T::Pointer p { mixKnob (t), knobAt (t, 0.0f) };
        p.press();
        p.move (knobAt (t, 12.0f));
        p.move (knobAt (t, 24.0f));
    };
    knob.secondHalf = [mixKnob, knobAt] (T& t) {
        T::Pointer p { mixKnob (t), knobAt (t, 0.0f) };
        p.move (knobAt (t, 48.0f));
        p.release (knobAt (t, 48.0f));
    };
    knob.stored = [] (T& t) { return juce::String (t.service.getFxRack().presets[fxPitch][0][2], 2); };
    knob.shown = [mixKnob] (T& t) { return juce::String (mixKnob (t).getValue(), 2); };
    knob.before = "0.30";
    knob.middle = "0.43";
    knob.after = "0.57";
    knob.undoName = "Edit FX preset";

    // The sound page: a new region drawn over the dragged track's sample from 0.5 to 0.8.
    const auto waveAt = [] (T& t, float fraction) {
        return juce::Point<float> (4.0f + fraction * (float) (t.soundPage->waveform.getWidth() - 8), 10.0f);
    };
    auto& region = cases.emplace_back();
    region.name = "waveform region drag";
    region.setUp = [] (T& t) {
        t.soundPage = std::make_unique<InstrumentEditView> (*t.processor, t.service);
        t.soundPage->setBounds (0, 0, 452, 182);
        t.soundPage->setTrack (interleavedTrack);
        t.soundPage->waveform.setSampleFile (t.sampleWithoutZeroCrossings());
    };
    region.firstHalf = [waveAt] (T& t) {
        T::Pointer p { t.soundPage->waveform, waveAt (t, 0.5f) };
        p.press();
        p.move (waveAt (t, 0.6f));
    };
    region.secondHalf = [waveAt] (T& t) {
        T::Pointer p { t.soundPage->waveform, waveAt (t, 0.5f) };
        p.move (waveAt (t, 0.7f));
        p.move (waveAt (t, 0.8f));
        p.release (waveAt (t, 0.8f));
    };
    region.stored = [] (T& t) { return T::regionText (t.service.getSampleRegion (interleavedTrack)); };
    region.shown = [] (T& t) { return T::regionText (t.soundPage->waveform.region); };
    region.before = "0.00..1.00";
    region.middle = "0.50..0.60";
    region.after = "0.50..0.80";
    region.undoName = "Edit sample region";
    return cases;
}

TEST_F (InterleavedDrag, EveryDragIsItsOwnUndoStepWhenAnotherEditOpensOneMidDrag)
{
    const OtherEdit otherEdits[] = {
        { "a pad note learned from MIDI", [] (InterleavedDrag& t) { t.service.setPadNote (t.pad, 60); },
          [] (InterleavedDrag& t) { return t.service.getPadNote (t.pad) == 60; } },
        { "a click on another step of the dragged track",
          [] (InterleavedDrag& t) { t.service.setStepActive (interleavedTrack, 40, true, true); },
          [] (InterleavedDrag& t) { return t.noteSteps (40, 40) == "40"; } },
        { "a Generate result",
          [] (InterleavedDrag& t) {
              // Generated with the dragged track held, so its notes are the drag's alone.
              t.service.setHeld (keys::heldTracks, interleavedTrack, numTracks, true);
              t.processor->seedAlgorithms (7);
              ASSERT_TRUE (t.processor->startBeatGeneration());
              waitForGeneration (*t.processor);
              t.service.setHeld (keys::heldTracks, interleavedTrack, numTracks, false);
          },
          [] (InterleavedDrag& t) { return t.hasNotesBesideTheDraggedTrack(); } },
    };

    for (const auto& drag : interleavedDragCases())
    {
        for (const auto& other : otherEdits)
        {
            SCOPED_TRACE (juce::String (drag.name) + " with " + other.name);
            service.clearPad (pad);
            service.resetPadNotes();
            drag.setUp (*this);
            service.getUndoManager().clearUndoHistory();
            ASSERT_EQ (drag.stored (*this), drag.before);

            drag.firstHalf (*this);
            other.make (*this);
            EXPECT_EQ (drag.shown (*this), drag.middle) << "the view keeps the drag over the other edit's reload";
            drag.secondHalf (*this);

            EXPECT_EQ (drag.stored (*this), drag.after);
            EXPECT_TRUE (other.isPresent (*this));
            EXPECT_EQ (service.getUndoManager().getUndoDescription(), drag.undoName);
            EXPECT_EQ (drag.shown (*this), drag.after) << "the view shows the project after the release";

            service.getUndoManager().undo();
            EXPECT_EQ (drag.stored (*this), drag.before) << "one undo takes back the whole drag";
            EXPECT_TRUE (other.isPresent (*this)) << "and leaves the other edit";
            service.getUndoManager().undo();
            EXPECT_FALSE (other.isPresent (*this));
            EXPECT_EQ (drag.stored (*this), drag.before);
        }
    }
}
} // namespace

namespace
{
// A change of the effect a held FX preset knob edits (an undo or a redo of its row's effect, a
// preset or a host state loaded while the button is down) ends the knob's stroke with what was
// drawn: the release stores that on the parameter it was drawn on, as one undo step, and the
// rest of the drag writes nothing, neither there nor on the effect the row now carries.
struct EffectChange
{
    const char* name;
    std::function<void (InterleavedDrag&)> prepare; // before the drag; row 1 carries Pitch after it
    std::function<void (InterleavedDrag&)> make;    // while the button is held; row 1 carries Volume after it
};

TEST_F (InterleavedDrag, AKnobHeldAcrossAChangeOfItsRowsEffectStoresWhatWasDrawn)
{
    constexpr int pitchRow = 1; // the default rack's row of Pitch
    // A project like this one but with Volume on Pitch's row, as a host state and as a preset.
    service.setFxPresetParam (fxPitch, 0, 2, 0.3f, true);
    service.setFxRowEffect (pitchRow, fxVolume);
    juce::MemoryBlock volumeState;
    processor->getStateInformation (volumeState);
    const auto presetFile = juce::File (juce::String (privateRoot())).getChildFile ("volume-row.rvlpreset");
    ASSERT_TRUE (presetFile.replaceWithText (service.createProjectStateToSave().toXmlString()));
    service.undo();
    ASSERT_EQ (service.getFxRack().rowFx[pitchRow], fxPitch);

    const EffectChange changes[] = {
        { "an undo of the row's effect",
          [] (InterleavedDrag& t) {
              t.service.setFxRowEffect (pitchRow, fxVolume);
              t.service.setFxRowEffect (pitchRow, fxPitch);
          },
          [] (InterleavedDrag& t) { t.service.undo(); } },
        { "a redo of the row's effect",
          [] (InterleavedDrag& t) {
              t.service.setFxRowEffect (pitchRow, fxVolume);
              t.service.undo();
          },
          [] (InterleavedDrag& t) { t.service.redo(); } },
        { "a preset load",
          [] (InterleavedDrag&) {},
          [&presetFile] (InterleavedDrag& t) { ASSERT_TRUE (t.service.getPresetService().loadPresetFile (presetFile, "Volume row")); } },
        { "a host state load",
          [] (InterleavedDrag&) {},
          [&volumeState] (InterleavedDrag& t) { t.processor->setStateInformation (volumeState.getData(), (int) volumeState.getSize()); } },
    };

    fxEditor = std::make_unique<FXPresetEditorView> (service);
    fxEditor->setBounds (0, 0, 496, 300);
    auto& mix = fxEditor->knobs[2].slider; // Pitch's Mix; Volume's "To" on the same knob
    const auto knobAt = [&mix] (float up) { return mix.getLocalBounds().getCentre().toFloat().translated (0.0f, -up); };
    const auto drawnOn = [this] (int type) { return juce::String (service.getFxRack().presets[(size_t) type][0][2], 2); };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        service.setFxPresetParam (fxPitch, 0, 2, 0.3f, true);
        change.prepare (*this);
        fxEditor->selectedRow = pitchRow;
        fxEditor->selectedPreset = 0;
        fxEditor->refresh();
        ASSERT_EQ (fxEditor->fxType, fxPitch);
        ASSERT_EQ (drawnOn (fxPitch), "0.30");

        Pointer p { mix, knobAt (0.0f) };
        p.press();
        p.move (knobAt (12.0f));
        p.move (knobAt (24.0f));
        ASSERT_EQ (juce::String (mix.getValue(), 2), "0.43");

        change.make (*this);
        ASSERT_EQ (service.getFxRack().rowFx[pitchRow], fxVolume);
        ASSERT_EQ (fxEditor->fxType, fxVolume);
        const auto volumeBefore = service.getFxRack().presets[fxVolume];
        const auto pitchBefore = drawnOn (fxPitch);
        const int steps = service.getUndoManager().getUndoDescriptions().size();

        p.move (knobAt (48.0f));
        EXPECT_EQ (juce::String (mix.getValue(), 2), drawnOn (fxVolume)) << "the knob shows Volume's To, not the drag";
        p.move (knobAt (72.0f));
        p.release (knobAt (72.0f));

        EXPECT_EQ (drawnOn (fxPitch), "0.43") << "what was drawn, on the parameter it was drawn on";
        EXPECT_TRUE (service.getFxRack().presets[fxVolume] == volumeBefore) << "the rest of the drag writes nothing";
        EXPECT_EQ (service.getUndoManager().getUndoDescriptions().size(), steps + 1);
        EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Edit FX preset");
        EXPECT_EQ (juce::String (mix.getValue(), 2), drawnOn (fxVolume)) << "the knob shows the project after the release";

        service.undo();
        EXPECT_EQ (drawnOn (fxPitch), pitchBefore) << "one undo takes back the stroke";
        EXPECT_TRUE (service.getFxRack().presets[fxVolume] == volumeBefore);

        // Pitch back on its row for the next case.
        service.setFxRowEffect (pitchRow, fxPitch);
        service.getUndoManager().clearUndoHistory();
    }
    fxEditor.reset();
    presetFile.deleteFile();
}
} // namespace
