// Saved projects, mutated with a fixed seed, through both ways a project file comes in: a preset
// load (the file read, checked, then swapped in) and a host-state restore (the checked tree
// loaded). A refused file changes nothing, undo history included; an accepted one saves, loads
// and saves again to the same text. The same inputs feed the sanitizer build of the reader.
//
// The saved projects in tests/fuzz/corpus are written by this test when BRINDLEX_WRITE_FUZZ_SEEDS
// is set (after a change of the saved format); otherwise it checks they still load.

#include "ProjectStateTestDoubles.h"

#include "../fuzz/ProjectTextMutator.h"
#include "library/PresetService.h"
#include "model/ProjectStateReader.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace brindlex::test;
using namespace grovik;

juce::File fuzzFolder (const char* name) { return juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("tests/fuzz").getChildFile (name); }

// A project that uses every part of the format.
juce::String editedProjectText()
{
    ServiceFixture f;
    auto& s = *f.service;
    BeatNotes notes;
    notes[0] = { { 0, 0, 120, false, 2 }, { 8, 5, 100, true, 4 }, { 64, 0, 90, false, 2 } };
    notes[4] = { { 2, 0, 80, false, 2 }, { 6, 20, 70, true, 3 } };
    notes[11] = { { 127, 20, 1, false, 2 } };
    for (int pad : { 0, 5, 15 })
        s.storeBeatEvents (pad, 32, { 0, 4, 11 }, LegacyBeatEvents {}, notes, {});
    const int param = s.getLockSlots()[0][0];
    s.applyLockEdits (5, { { 0, param, 8, 200 } }, "Set lock", true);
    s.setFxLaneSteps (5, 2, { { 4, 3 }, { 100, 1 } }, "Set FX");
    s.setFxRowEffect (1, fxChopper);
    s.setSampleRegion (6, { 0.25f, 0.75f, true, false }, true);
    s.setPadName (3, "Verse & <Chorus>");
    s.setBeatStartBar (5, 2);
    s.setTrackSwing ({ 3 }, false);
    s.setTrackMidiRouting (9, true);
    s.setTrackMidiChannel (9, 10);
    s.setTrackSoloed (2, true, false);
    s.setSelectedBeatSlot (5);
    f.engine.padNotes[5] = 77;
    return savedProjectText (s);
}

// Pads full of notes, on every other step of every track.
juce::String denseProjectText()
{
    ServiceFixture f;
    for (int pad = 0; pad < 3; ++pad)
    {
        BeatNotes notes;
        for (int t = 0; t < numTracks; ++t)
            for (int step = (pad + t) % 3; step < numSteps; step += 2)
                notes[(size_t) t].push_back ({ step, (step * 7) % 21, 1 + (step * 13 + t) % 127, step % 5 == 0, 2 + step % 3 });
        f.service->storeBeatEvents (pad, 32, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, LegacyBeatEvents {}, notes, {});
    }
    return savedProjectText (*f.service);
}

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray texts;
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();
    for (const auto& file : files)
        texts.add (file.loadFileAsString());
    return texts;
}

TEST (ProjectReaderInputs, TheSeedsAreSavedProjectsThatStillLoad)
{
    const std::pair<const char*, juce::String> seeds[] = {
        { "fresh.xml", savedProjectText (*ServiceFixture().service) },
        { "edited.xml", editedProjectText() },
        { "dense.xml", denseProjectText() },
    };
    if (std::getenv ("BRINDLEX_WRITE_FUZZ_SEEDS") != nullptr)
    {
        for (const auto& [name, text] : seeds)
            ASSERT_TRUE (fuzzFolder ("corpus").getChildFile (name).replaceWithText (text));
    }

    for (const auto& [name, text] : seeds)
    {
        SCOPED_TRACE (name);
        const auto file = fuzzFolder ("corpus").getChildFile (name);
        ASSERT_TRUE (file.existsAsFile());
        const auto read = readProjectStateText (file.loadFileAsString());
        EXPECT_TRUE (read.accepted()) << read.problem;
    }
}

struct MutationRun
{
    ServiceFixture f;
    PresetService& presets = f.service->getPresetService();
    juce::File file = presets.presetFolder.getChildFile ("Fuzz.rvlpreset");
    ServiceFixture host;
    int accepted = 0, refused = 0;

    MutationRun() { presets.presetFolder.createDirectory(); }
    ~MutationRun() { file.deleteFile(); }

    ::testing::AssertionResult check (const std::string& bytes, int step)
    {
        // Some undo history, so a refusal can show it kept it.
        f.service->setPadName (1, "Edit " + juce::String (step));
        const auto before = savedProjectText (*f.service);
        const auto undoBefore = f.undoNames();

        if (! file.replaceWithData (bytes.data(), bytes.size()))
            return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
        if (! presets.loadPresetFile (file, "Fuzz"))
        {
            ++refused;
            if (savedProjectText (*f.service) != before || f.undoNames() != undoBefore)
                return ::testing::AssertionFailure() << "a refused preset changed the project";
            return ::testing::AssertionSuccess();
        }
        ++accepted;

        const auto first = savedProjectText (*f.service);
        file.replaceWithText (first);
        if (! presets.loadPresetFile (file, "Fuzz"))
            return ::testing::AssertionFailure() << "a saved preset is refused";
        if (savedProjectText (*f.service) != first)
            return ::testing::AssertionFailure() << "a preset does not save the same after a load";

        // The host-state way: the checked tree is loaded with its saved settings.
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        const auto read = readProjectStateText (in.readEntireStreamAsString());
        if (! read.accepted() || ! host.service->loadProjectState (read.project))
            return ::testing::AssertionFailure() << "a host state is refused where the preset was not";
        const auto saved = savedProjectText (*host.service);
        if (! host.service->loadProjectState (readProjectStateText (saved).project) || savedProjectText (*host.service) != saved)
            return ::testing::AssertionFailure() << "a host state does not save the same after a load";
        return ::testing::AssertionSuccess();
    }
};

TEST (ProjectReaderInputs, MutatedProjectsAreRefusedWithoutTraceOrLoadToAFixedPoint)
{
    const auto saved = filesIn (fuzzFolder ("corpus"));
    auto inputs = saved;
    inputs.addArray (filesIn (fuzzFolder ("regressions")));
    ASSERT_GE (saved.size(), 3);
    ASSERT_GE (inputs.size(), 5);

    MutationRun run;
    for (int i = 0; i < inputs.size(); ++i)
        ASSERT_TRUE (run.check (inputs[i].toStdString(), i)) << "input file " << i;

    // Mutations of the saved projects; the sanitizer build also mutates the small regression
    // inputs, which here would mostly give refusals.
    brindlex::fuzz::ProjectTextMutator mutator (20261213u);
    for (int i = 0; i < 700; ++i)
    {
        const auto text = mutator.mutate (saved[mutator.pick (0, saved.size() - 1)].toStdString());
        ASSERT_TRUE (run.check (text, i)) << "mutation " << i << ":\n" << text.substr (0, 2000);
    }
    // Both outcomes were reached often enough to mean something.
    EXPECT_GT (run.accepted, 50);
    EXPECT_GT (run.refused, 200);
}
} // namespace
