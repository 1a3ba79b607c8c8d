// The host hears of every change of the project that its parameters do not show, so that it
// marks its session as modified and asks before quitting without saving: every kind of undoable
// edit, undo and redo, a kit load, Generate, a preset load, the settings written without undo,
// and an edit of a parameter not flagged automatable (which hosts neither show nor automate).
// What only moves the user's view, a save, the host's own restore and a parameter set off the
// message thread or on the audio thread report nothing.

#include "MessageLoop.h"
#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/KitFiles.h"
#include "library/PresetService.h"
#include "model/ProjectTree.h"
#include "model/StepOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace
{
using namespace grovik;
using brindlex::test::drainMessages;
using brindlex::test::pumpUntil;

// What a host sees of the processor: the reports that its state changed outside the parameters.
struct HostDisplayCounter final : juce::AudioProcessorListener
{
    int stateChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }
};

struct HostChangeRig
{
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    HostDisplayCounter host;
    GrovikAudioProcessor& p = *processor;
    ProjectStateService& project = p.getProjectStateService();

    HostChangeRig()
    {
        p.seedAlgorithms (20240611u);
        p.addListener (&host);
    }
    ~HostChangeRig() { p.removeListener (&host); }

    // Everything an action made the processor post, and what that posted in turn.
    void settle()
    {
        drainMessages ("the messages an action posted");
        drainMessages ("what those posted");
    }
};

std::unique_ptr<juce::XmlElement> factoryKitNamed (const juce::String& name)
{
    for (const auto& entry : kit::listKits())
        if (entry.isFactory && entry.name == name)
            return kit::loadKitXml (entry);
    return {};
}

using ProjectChange = std::function<void (GrovikAudioProcessor&, ProjectStateService&)>;
struct ChangeCase
{
    const char* what;
    ProjectChange make;
};

TEST (HostChanges, EveryEditUndoRedoKitLoadGenerateAndPresetLoadTellsTheHost)
{
    HostChangeRig rig;
    const auto gremlin = factoryKitNamed ("Gremlin");
    ASSERT_NE (gremlin, nullptr);

    sample::Region region;
    region.start = 0.25f;
    const ChangeCase edits[] = {
        { "a step turned on", [] (auto&, auto& s) { s.setStepActive (0, 0, true, true); } },
        { "a step's velocity", [] (auto&, auto& s) { s.setStepVelocity (0, 0, 64); } },
        { "a step's nudge", [] (auto&, auto& s) { s.setStepNudge (0, 0, 6); } },
        { "a ratchet", [] (auto&, auto& s) { s.setStepRatchet (0, 0, true); } },
        { "a pattern operation",
          [] (auto&, auto& s) { s.applyStepOperation ("Region: Fill every beat", buildTrackStepLists ({ 2, 4 }, 0, 128),
                                                      stepops::makeFillEveryNth (4), true); } },
        { "the loop range", [] (auto&, auto& s) { s.setBeatEndBar (0, 3); } },
        { "step locks", [] (auto&, auto& s) { s.applyLockEdits (0, { LockEdit { 0, 0, 0, 200 } }, "Draw locks", true); } },
        { "a lock lane's parameter", [] (auto&, auto& s) { s.setLockLane (0, 0, 5); } },
        { "FX lane steps", [] (auto&, auto& s) { s.setFxLaneSteps (0, 0, { FxStepEdit { 0, 1 } }, "Draw FX"); } },
        { "an FX preset", [] (auto&, auto& s) { s.setFxPresetParam (0, 0, 0, 0.3f, true); } },
        { "an FX row's effect", [] (auto&, auto& s) { s.setFxRowEffect (1, fxFilter); } },
        { "the FX mute", [] (auto&, auto& s) { s.setFxMuted (true); } },
        { "a sample region", [region] (auto&, auto& s) { s.setSampleRegion (1, region, true); } },
        { "a track's swing", [] (auto&, auto& s) { s.setTrackSwing ({ 3 }, false); } },
        { "a pad name", [] (auto&, auto& s) { s.setPadName (2, "Verse"); } },
        { "the genre", [] (auto&, auto& s) { s.setPromptGenre (0, "House"); } },
        { "a generation level", [] (auto&, auto& s) { s.setGenerationLevel (1, true, 2); } },
        { "a pad's note", [] (auto&, auto& s) { s.setPadNote (3, 60); } },
        { "a pad pasted", [] (auto&, auto& s) { s.copyPad (0); s.pastePad (4); } },
        { "a pad cleared", [] (auto&, auto& s) { s.clearPad (4); } },
        { "steps pasted", [] (auto&, auto& s) { s.copySteps ({ 0 }, 0, 16); ASSERT_TRUE (s.pasteSteps ({ 0 }, 32)); } },
        { "a pad varied", [] (auto& p, auto&) { ASSERT_TRUE (p.varyBeatSlot (0, 3)); } },
        { "Generate", [] (auto& p, auto&) { ASSERT_TRUE (p.startBeatGeneration()); } },
        { "a kit load", [&gremlin] (auto& p, auto&) { p.loadKit (*gremlin, "Gremlin", false); } },
        { "undo", [] (auto&, auto& s) { ASSERT_TRUE (s.getUndoManager().undo()); } },
        { "redo", [] (auto&, auto& s) { ASSERT_TRUE (s.getUndoManager().redo()); } },
        { "a preset load", [] (auto&, auto& s) { s.getPresetService().loadPreset (1, s.getPresetService().getPresetNames()[1]); } },
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        const int before = rig.host.stateChanges;
        edit.make (rig.p, rig.project);
        pumpUntil ([&] { return rig.host.stateChanges > before && ! rig.p.isGenerationRunning(); },
                   std::string ("the host to hear of ") + edit.what);
    }
}

TEST (HostChanges, SettingsWrittenWithoutUndoTellTheHostToo)
{
    HostChangeRig rig;
    const ChangeCase settings[] = {
        { "sync", [] (auto&, auto& s) { s.setSyncEnabled (false); } },
        { "MIDI mode", [] (auto&, auto& s) { s.setMidiModeEnabled (true); } },
        { "a track's pitch", [] (auto&, auto& s) { s.setTrackPitch (5, 50); } },
        { "a track's MIDI routing", [] (auto&, auto& s) { s.setTrackMidiRouting (6, true); } },
        { "a track's MIDI channel", [] (auto&, auto& s) { s.setTrackMidiChannel (6, 9); } },
        { "the layers Generate makes", [] (auto&, auto& s) { s.getProjectStateTree().setProperty (keys::padLayers, 3, nullptr); } },
        { "a held track", [] (auto&, auto& s) { s.setHeld (keys::heldTracks, 3, numTracks, true); } },
        { "a mute", [] (auto&, auto& s) { s.setTrackMuted (1, true); } },
        { "a solo", [] (auto&, auto& s) { s.setTrackSoloed (2, true, false); } },
        { "the randomiser", [] (auto&, auto& s) { s.stepRandomiserCycle (1); } },
        { "a mutate level", [] (auto&, auto& s) { s.setMutateLevel (1, 2); } },
        { "a pad lock", [] (auto& p, auto&) { p.setPadLocked (7, true); } },
        { "the own tempo", [] (auto& p, auto&) { p.setOwnTempo (133.0); } },
        { "a track's sample", [] (auto& p, auto&) { p.selectTrackSampleOption (2, 2); } },
    };
    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.what);
        const int before = rig.host.stateChanges;
        setting.make (rig.p, rig.project);
        pumpUntil ([&] { return rig.host.stateChanges > before; }, std::string ("the host to hear of ") + setting.what);
    }
}

TEST (HostChanges, TheViewASaveAndTheHostsOwnRestoreTellNothing)
{
    HostChangeRig rig;
    rig.project.setStepActive (0, 4, true, true);
    juce::MemoryBlock saved;
    rig.p.getStateInformation (saved);
    rig.settle();

    const ChangeCase quiet[] = {
        { "the selected pad", [] (auto&, auto& s) { s.setSelectedBeatSlot (5); } },
        { "the selected bar", [] (auto&, auto& s) { s.setSelectedBar (2); } },
        { "a track selected", [] (auto&, auto& s) { s.setTrackSelected (4, true); } },
        { "the message under Generate", [] (auto&, auto& s) { s.setMessageLabel ("Hello"); } },
        { "a save", [] (auto& p, auto&) { juce::MemoryBlock block; p.getStateInformation (block); } },
        { "the host's restore", [&saved] (auto& p, auto&) { brindlex::test::setState (p, saved); } },
        { "a pad lock set as it was", [] (auto& p, auto&) { p.setPadLocked (0, false); } },
        { "the own tempo set as it was", [] (auto& p, auto&) { p.setOwnTempo (p.tempoBpm.load()); } },
    };
    for (const auto& change : quiet)
    {
        SCOPED_TRACE (change.what);
        const int before = rig.host.stateChanges;
        change.make (rig.p, rig.project);
        rig.settle();
        EXPECT_EQ (rig.host.stateChanges, before);
    }
}

TEST (HostChanges, AnEditJustBeforeTheHostRestoresIsNotReportedAfterIt)
{
    HostChangeRig rig;
    juce::MemoryBlock saved;
    rig.p.getStateInformation (saved);
    rig.settle();
    const int before = rig.host.stateChanges;

    // Both in one turn of the loop: the restore is what the host last said the state is.
    rig.project.setStepActive (3, 0, true, true);
    brindlex::test::setState (rig.p, saved);
    rig.settle();
    EXPECT_EQ (rig.host.stateChanges, before);
}

TEST (HostChanges, TheChangesOfOneTurnMakeOneReport)
{
    HostChangeRig rig;
    rig.settle();
    const int before = rig.host.stateChanges;
    for (int step = 0; step < 32; ++step)
        rig.project.setStepActive (step % numTracks, step, true, true);
    rig.project.setTrackPitch (1, 40);
    rig.p.setPadLocked (2, true);
    rig.settle();
    EXPECT_EQ (rig.host.stateChanges, before + 1);
}

// The parameters not flagged automatable, which hosts neither show nor automate: an edit of one
// changes the host state without the host seeing a parameter change.
std::vector<juce::AudioProcessorParameter*> parametersHostsDoNotList (GrovikAudioProcessor& p)
{
    std::vector<juce::AudioProcessorParameter*> unlisted;
    for (auto* parameter : static_cast<juce::AudioProcessor&> (p).getParameters())
        if (! parameter->isAutomatable())
            unlisted.push_back (parameter);
    return unlisted;
}

// What the editor's controls do: one gesture around the new value (a drag sets several).
void editAsTheEditorDoes (juce::AudioProcessorParameter& parameter, std::initializer_list<float> values)
{
    parameter.beginChangeGesture();
    for (float value : values)
        parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

// A value at the other end of the parameter's range from where it is.
float elsewhere (const juce::AudioProcessorParameter& parameter) { return parameter.getValue() < 0.5f ? 1.0f : 0.0f; }

TEST (HostChanges, AnEditOfAParameterTheHostDoesNotListTellsTheHost)
{
    HostChangeRig rig;
    const auto unlisted = parametersHostsDoNotList (rig.p);
    // Per send bus its two effects, their A and B, the cuts and the two volumes; the choke groups;
    // each LFO's shape, rate, track and target.
    ASSERT_EQ (unlisted.size(), 3u * 10u + 12u + 8u * 4u);
    auto& table = rig.p.getParameters();
    for (auto* named : std::initializer_list<juce::AudioProcessorParameter*> {
             table.sendEffect[0], table.sendVolume[0], table.choke[3], table.lfoShape[0], table.lfoTarget[2] })
        EXPECT_NE (std::find (unlisted.begin(), unlisted.end(), named), unlisted.end()) << named->getName (100);
    rig.settle();

    for (auto* parameter : unlisted)
    {
        const auto name = parameter->getName (100).toStdString();
        SCOPED_TRACE (name);
        const int before = rig.host.stateChanges;
        const float target = elsewhere (*parameter);
        editAsTheEditorDoes (*parameter, { 0.5f * (parameter->getValue() + target), target });
        ASSERT_FLOAT_EQ (parameter->getValue(), target);
        // The first one unheard is enough to tell (each would wait its full deadline).
        if (! pumpUntil ([&] { return rig.host.stateChanges > before; }, "the host to hear of an edit of " + name))
            return;
    }
    // A drag of many values is one report, like any changes of one turn.
    rig.settle();
    const int before = rig.host.stateChanges;
    editAsTheEditorDoes (*table.sendVolume[1], { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f });
    rig.settle();
    EXPECT_EQ (rig.host.stateChanges, before + 1);
}

// A change the host makes on its audio thread or on a thread of its own is its own doing: nothing
// there calls into the host. So is one on the message thread where the host runs its blocks there.
TEST (HostChanges, AParameterTheHostDoesNotListSetOffTheMessageThreadOrOnTheAudioThreadTellsNothing)
{
    HostChangeRig rig;
    auto& table = rig.p.getParameters();
    rig.p.prepareToPlay (44100.0, 64);
    rig.settle();
    const auto expectNothingFrom = [&] (const char* what, const std::function<void()>& change)
    {
        SCOPED_TRACE (what);
        const int before = rig.host.stateChanges;
        change();
        rig.settle();
        EXPECT_EQ (rig.host.stateChanges, before);
    };
    const auto onAnotherThread = [] (const std::function<void()>& work)
    {
        std::thread thread (work);
        thread.join();
    };
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    expectNothingFrom ("a host's own thread", [&]
    {
        onAnotherThread ([&] { table.sendVolume[0]->setValueNotifyingHost (0.2f); });
    });
    expectNothingFrom ("the audio thread", [&]
    {
        onAnotherThread ([&]
        {
            rig.p.processBlock (buffer, midi);
            table.sendEffect[0]->setValueNotifyingHost (table.sendEffect[0]->convertTo0to1 (2.0f));
            table.choke[0]->setValueNotifyingHost (table.choke[0]->convertTo0to1 (3.0f));
        });
    });
    ASSERT_EQ (table.sendEffect[0]->getIndex(), 2);

    // The same kind of change made by the editor is told.
    const int before = rig.host.stateChanges;
    editAsTheEditorDoes (*table.sendEffect[0], { table.sendEffect[0]->convertTo0to1 (4.0f) });
    pumpUntil ([&] { return rig.host.stateChanges > before; }, "the host to hear of the editor's edit");
    rig.settle();

    rig.p.processBlock (buffer, midi);
    expectNothingFrom ("blocks run on the message thread", [&]
    {
        table.lfoShape[1]->setValueNotifyingHost (table.lfoShape[1]->convertTo0to1 (3.0f));
    });
    rig.p.releaseResources();
}

// A host that runs a message loop of its own hands JUCE's message thread over to its thread when it
// shows the editor (JUCE's VST3 wrapper on Linux does so as the host attaches the editor's view,
// on the host's thread: the editor may be made there or before). An edit made there at once, before
// any timer of the plug-in's has run on the new thread, reaches the host: whether the editor
// is made there, made before and attached there, or open already when the loop moves. Without
// the edit, the move and the editor tell nothing.
TEST (HostChanges, AnEditRightAfterTheHostHandsItsMessageLoopToItsOwnThreadTellsTheHost)
{
    HostChangeRig rig;
    auto& volume = *rig.p.getParameters().sendVolume[0];
    ASSERT_FALSE (volume.isAutomatable());
    auto* messageManager = juce::MessageManager::getInstance();

    struct HandOver
    {
        const char* what;
        bool editorMadeBefore;
        bool attachedBefore;
    };
    int velocity = 40;
    for (const auto& handOver : { HandOver { "the editor made on the host's thread once it has the loop", false, false },
                                  HandOver { "the editor made before, attached on the host's thread", true, false },
                                  HandOver { "the editor open before the loop moves", true, true } })
        for (const bool edit : { false, true })
        {
            SCOPED_TRACE (std::string (handOver.what) + (edit ? ", an edit at once" : ", no edit"));
            // An edit on the message thread first, so the plug-in knows this one as the message
            // thread again (a host's thread that ended may leave its id to the next).
            const int earlier = rig.host.stateChanges;
            rig.project.setStepVelocity (0, 0, ++velocity);
            ASSERT_TRUE (pumpUntil ([&] { return rig.host.stateChanges > earlier; }, "the host to hear of a step's velocity"));
            // The host's window, where it puts the editor.
            juce::Component hostWindow;
            std::unique_ptr<juce::AudioProcessorEditor> editor;
            if (handOver.editorMadeBefore)
                editor.reset (rig.p.createEditorIfNeeded());
            if (handOver.attachedBefore)
                hostWindow.addAndMakeVisible (*editor);
            rig.settle();
            const int before = rig.host.stateChanges;
            int heard = 0;
            std::thread hostThread ([&]
            {
                messageManager->setCurrentThreadAsMessageThread();
                if (editor == nullptr)
                    editor.reset (rig.p.createEditorIfNeeded());
                if (editor->getParentComponent() == nullptr)
                    hostWindow.addAndMakeVisible (*editor);
                if (edit)
                {
                    editAsTheEditorDoes (volume, { elsewhere (volume) });
                    pumpUntil ([&] { return rig.host.stateChanges > before; },
                               std::string ("the host to hear of the edit: ") + handOver.what);
                }
                else
                {
                    rig.settle();
                }
                heard = rig.host.stateChanges - before;
                // As a host closes it.
                hostWindow.removeChildComponent (editor.get());
                rig.p.editorBeingDeleted (editor.get());
                editor.reset();
            });
            hostThread.join();
            messageManager->setCurrentThreadAsMessageThread();
            rig.settle();
            EXPECT_EQ (heard, edit ? 1 : 0);
        }
}

TEST (HostChanges, TheHostsRestoreOfParametersItDoesNotListTellsNothing)
{
    HostChangeRig rig;
    auto& table = rig.p.getParameters();
    rig.settle();
    int before = rig.host.stateChanges;
    editAsTheEditorDoes (*table.sendEffect[0], { table.sendEffect[0]->convertTo0to1 (2.0f) });
    editAsTheEditorDoes (*table.lfoTarget[2], { table.lfoTarget[2]->convertTo0to1 (7.0f) });
    pumpUntil ([&] { return rig.host.stateChanges > before; }, "the host to hear of the edits");
    juce::MemoryBlock saved;
    rig.p.getStateInformation (saved);

    editAsTheEditorDoes (*table.sendEffect[0], { 0.0f });
    editAsTheEditorDoes (*table.lfoTarget[2], { 0.0f });
    editAsTheEditorDoes (*table.choke[7], { 1.0f });
    rig.settle();
    before = rig.host.stateChanges;
    brindlex::test::setState (rig.p, saved);
    EXPECT_EQ (table.sendEffect[0]->getIndex(), 2);
    EXPECT_EQ (table.lfoTarget[2]->getIndex(), 7);
    EXPECT_EQ (table.choke[7]->getIndex(), 0);
    rig.settle();
    EXPECT_EQ (rig.host.stateChanges, before);
}
} // namespace
